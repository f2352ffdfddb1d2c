// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_FILE_H
#define TARQUEL_SYSTEM_FILE_H

// The operating-system layer: the only code that calls the system. It knows
// nothing of events, schedules or stops; every operation returns 0 or the
// system's error number (errno on POSIX, GetLastError() on Windows, the
// error code on DOS), and the callers above turn those numbers into their
// own reports. The interface holds no system type, so each platform has its
// own source below it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

/// A file, pipe or console as the system names it: a file descriptor on
/// POSIX, a HANDLE on Windows, a handle number on DOS.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle NoHandle = -1;

/// The error number a write that stores fewer bytes than asked reports.
inline constexpr int ShortWriteError = 101;

/// The line end of every console line.
#if defined(_WIN32) || defined(TARQUEL_DOS)
inline constexpr std::string_view ConsoleLineEnd = "\r\n";
#else
inline constexpr std::string_view ConsoleLineEnd = "\n";
#endif

/// Whether console text is UTF-8 that the system turns into characters, so
/// that a cut text must not end in part of one (Windows; elsewhere the bytes
/// go out as they are).
#if defined(_WIN32)
inline constexpr bool ConsoleTextIsUtf8 = true;
#else
inline constexpr bool ConsoleTextIsUtf8 = false;
#endif

/// The program's standard output and standard error.
[[nodiscard]] NativeHandle StandardOutput();
[[nodiscard]] NativeHandle StandardError();

/// Closes Handle; returns 0 or the error number.
[[nodiscard]] int CloseHandleOf(NativeHandle Handle);

/// Owns one open handle. Close() reports the result; the destructor closes
/// what is still open and ignores the result, which only happens while an
/// earlier failure is being reported already.
class SystemFile {
 public:
  SystemFile() = default;
  explicit SystemFile(NativeHandle Handle) : Native(Handle) {}
  SystemFile(SystemFile&& Other) noexcept : Native(std::exchange(Other.Native, NoHandle)) {}
  SystemFile& operator=(SystemFile&& Other) noexcept {
    if (this != &Other) {
      Reset();
      Native = std::exchange(Other.Native, NoHandle);
    }
    return *this;
  }
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;
  ~SystemFile() { Reset(); }

  [[nodiscard]] NativeHandle Get() const { return Native; }
  [[nodiscard]] bool IsOpen() const { return Native != NoHandle; }

  /// Closes the handle; returns 0 or the error number. The handle counts as
  /// closed either way.
  [[nodiscard]] int Close() { return CloseHandleOf(std::exchange(Native, NoHandle)); }

 private:
  void Reset() {
    if (IsOpen()) (void)Close();
  }
  NativeHandle Native = NoHandle;
};

/// Writes Size bytes with one write, retried only when a signal interrupted
/// it before anything was written. Returns 0 when all bytes were stored, the
/// error number of a failed call, or ShortWriteError for a short write.
[[nodiscard]] int WriteBytes(NativeHandle Handle, const void* Bytes, std::size_t Size);

/// Writes Text, whose lines end in "\n", with every line end written as the
/// console's own (ConsoleLineEnd). Returns as WriteBytes does.
[[nodiscard]] int WriteLines(NativeHandle Handle, std::string_view Text);

/// Reads up to Room.size() bytes into Room and sets Got to how many came; 0
/// means the end of the file. An interrupted read is retried. Returns 0 or
/// the error number.
[[nodiscard]] int ReadBytes(NativeHandle Handle, std::span<char> Room, std::size_t& Got);

/// The size of the blocks in which the programs read their input. A DOS
/// program's one 64 KiB segment holds its block beside its code, where 2 KiB
/// (four sectors) a DOS call serves as well as more.
#if defined(TARQUEL_DOS)
inline constexpr std::size_t ReadBlockSize = std::size_t{2} * 1024;
#else
inline constexpr std::size_t ReadBlockSize = std::size_t{128} * 1024;
#endif

/// Reads Handle in blocks of Room's size and hands each block to Take as a
/// std::string_view, and an empty one at the end of the file. Take returns
/// false when it needs no more bytes; reading stops then. Returns 0, or the
/// error number of the read that failed.
template <typename Receiver>
[[nodiscard]] int ReadBlocks(NativeHandle Handle, std::span<char> Room, Receiver&& Take) {
  for (;;) {
    std::size_t Got = 0;
    if (const int Error = ReadBytes(Handle, Room, Got); Error != 0) return Error;
    if (!Take(std::string_view(Room.data(), Got)) || Got == 0) return 0;
  }
}

/// The error number the system gives for "is a directory".
[[nodiscard]] int DirectoryError();

struct FileStatus;

/// Opens the existing file Path to read its bytes. A directory is refused
/// with DirectoryError(); on Windows so is anything that is not a disk file.
/// Returns 0 or the error number; File is open only on 0, and Status, when
/// given, then describes it (see QueryFile).
[[nodiscard]] int OpenForReading(const char* Path, SystemFile& File, FileStatus* Status = nullptr);

/// What a file is. Two open files with the same Identity are one file.
enum class FileKind { Regular, Directory, Other };
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Number = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
struct FileStatus {
  FileKind Kind = FileKind::Other;
  std::uint64_t Size = 0;  // as the system states it; 0 for many special files
  FileIdentity Identity{};
};

/// Describes the open file Handle. Returns 0 or the error number.
[[nodiscard]] int QueryFile(NativeHandle Handle, FileStatus& Status);

/// What FindOtherCase finds in a directory.
struct OtherCase {
  bool Exact = false;     // the name itself is there
  std::size_t Count = 0;  // names that differ from it only in ASCII letter case
};

/// Reads the directory Directory for Name and for the names that differ
/// from it only in the case of ASCII letters, and puts the first of those in
/// byte order into Smallest, which holds at least Name.size() bytes. Only
/// where names differ in case (POSIX); the Windows and DOS sides, whose names
/// fold case, find nothing. Meant for a failure's report: it reads the whole
/// directory. Returns 0 or the error number.
[[nodiscard]] int FindOtherCase(const char* Directory, std::string_view Name, std::span<char> Smallest,
                                OtherCase& Found);

/// The system's reason for ErrorNumber, as one line in the C locale (as
/// strerror gives it on POSIX, FormatMessage on Windows), and "short write"
/// for ShortWriteError. The text may be built in Room.
[[nodiscard]] std::string_view ErrorReason(int ErrorNumber, std::span<char> Room);

#endif  // TARQUEL_SYSTEM_FILE_H
