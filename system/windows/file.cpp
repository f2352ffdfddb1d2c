// SPDX-License-Identifier: MIT
#include "system/file.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "system/error_text.h"
#include "system/windows/handle.h"
#include "system/windows/wide.h"

namespace {

NativeHandle Native(HANDLE Handle) { return reinterpret_cast<NativeHandle>(Handle); }
int LastError() { return static_cast<int>(::GetLastError()); }

// The system has no text for the number DirectoryError() gives under Wine.
constexpr std::string_view DirectoryReason = "An operation is not supported on a directory";

// A console line turned into UTF-16, the name of the file being opened, and
// the system's text for an error, which may be longer than the caller's
// room.
std::array<wchar_t, 4096> ConsoleText;
WideName OpenName;
std::array<char, 16384> Message;

/// Writes to a console as UTF-16 text, so that it shows the UTF-8 bytes as
/// the characters they are whatever the console's code page. Returns false
/// when Bytes are no UTF-8 that fits; then they are written as bytes.
bool WriteConsoleText(HANDLE Console, const void* Bytes, std::size_t Size, int& Error) {
  if (Size == 0 || Size > ConsoleText.size()) return false;
  const int Units =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, static_cast<const char*>(Bytes), static_cast<int>(Size),
                            ConsoleText.data(), static_cast<int>(ConsoleText.size()));
  if (Units <= 0) return false;
  DWORD Written = 0;
  if (::WriteConsoleW(Console, ConsoleText.data(), static_cast<DWORD>(Units), &Written, nullptr) == 0) {
    Error = LastError();
  } else {
    Error = Written == static_cast<DWORD>(Units) ? 0 : ShortWriteError;
  }
  return true;
}

/// The handle is a console when it has a console mode.
bool IsConsole(HANDLE Handle) {
  DWORD Mode = 0;
  return ::GetConsoleMode(Handle, &Mode) != 0;
}

}  // namespace

NativeHandle StandardOutput() { return Native(::GetStdHandle(STD_OUTPUT_HANDLE)); }
NativeHandle StandardError() { return Native(::GetStdHandle(STD_ERROR_HANDLE)); }

int CloseHandleOf(NativeHandle Handle) { return ::CloseHandle(Win(Handle)) != 0 ? 0 : LastError(); }

int WriteBytes(NativeHandle Handle, const void* Bytes, std::size_t Size) {
  if (int Error = 0; IsConsole(Win(Handle)) && WriteConsoleText(Win(Handle), Bytes, Size, Error)) return Error;
  if (Size > MAXDWORD) return ShortWriteError;
  DWORD Written = 0;
  if (::WriteFile(Win(Handle), Bytes, static_cast<DWORD>(Size), &Written, nullptr) == 0) return LastError();
  return Written == Size ? 0 : ShortWriteError;
}

int ReadBytes(NativeHandle Handle, std::span<char> Room, std::size_t& Got) {
  DWORD Size = 0;
  const auto Asked = static_cast<DWORD>(std::min<std::size_t>(Room.size(), MAXDWORD));
  if (::ReadFile(Win(Handle), Room.data(), Asked, &Size, nullptr) == 0) {
    // A pipe whose writer has gone is at its end.
    if (const int Error = LastError(); Error != ERROR_BROKEN_PIPE && Error != ERROR_HANDLE_EOF) return Error;
    Size = 0;
  }
  Got = Size;
  return 0;
}

// ERROR_DIRECTORY_NOT_SUPPORTED, which the compiler's headers lack.
int DirectoryError() { return 336; }

int OpenForReading(const char* Path, SystemFile& File, FileStatus* Status) {
  if (const int Error = LongPath(Path, OpenName); Error != 0) return Error;
  if (IsDeviceNamespace(OpenName)) return ERROR_INVALID_PARAMETER;
  // Bytes as they are on the disk: never the C runtime's text mode. The
  // backup flag lets a directory open, so that it is told apart.
  SystemFile Opened(
      Native(::CreateFileW(OpenName.CStr(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
  if (!Opened.IsOpen()) return LastError();
  // A console, printer port or pipe is no file to read events from.
  ::SetLastError(NO_ERROR);
  if (::GetFileType(Win(Opened.Get())) != FILE_TYPE_DISK) {
    const int Error = LastError();
    return Error != NO_ERROR ? Error : ERROR_INVALID_PARAMETER;
  }
  FileStatus Facts;
  if (const int Error = QueryFile(Opened.Get(), Facts); Error != 0) return Error;
  if (Facts.Kind == FileKind::Directory) return DirectoryError();
  if (Status != nullptr) *Status = Facts;
  File = std::move(Opened);
  return 0;
}

int QueryFile(NativeHandle Handle, FileStatus& Status) {
  ::SetLastError(NO_ERROR);
  const DWORD Type = ::GetFileType(Win(Handle));
  if (Type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return LastError();
  Status = FileStatus{};
  if (Type != FILE_TYPE_DISK) return 0;
  BY_HANDLE_FILE_INFORMATION Facts{};
  if (::GetFileInformationByHandle(Win(Handle), &Facts) == 0) return LastError();
  Status.Kind = (Facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Regular;
  Status.Size = (static_cast<std::uint64_t>(Facts.nFileSizeHigh) << 32U) | Facts.nFileSizeLow;
  Status.Identity = {Facts.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(Facts.nFileIndexHigh) << 32U) | Facts.nFileIndexLow};
  return 0;
}

std::string_view ErrorReason(int ErrorNumber, std::span<char> Room) {
  if (ErrorNumber == ShortWriteError) return "short write";
  // The system's English text, whatever the user's language; then any.
  DWORD Size = 0;
  for (const DWORD Language :
       {static_cast<DWORD>(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), static_cast<DWORD>(0)}) {
    Size = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                            nullptr, static_cast<DWORD>(ErrorNumber), Language, Message.data(),
                            static_cast<DWORD>(Message.size()), nullptr);
    if (Size != 0) break;
  }
  if (Size == 0) {
    if (ErrorNumber == DirectoryError()) return DirectoryReason;
    return UnknownErrorReason(ErrorNumber, Room);
  }
  // One line, without the closing full stop that the report adds itself.
  std::string_view Text(Message.data(), Size);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\r' || Text.back() == '\n' || Text.back() == '.')) {
    Text.remove_suffix(1);
  }
  return Text;
}

// Windows finds a name whatever its case: no name is near another.
int FindOtherCase(const char* /*Directory*/, std::string_view /*Name*/, std::span<char> /*Smallest*/,
                  OtherCase& Found) {
  Found = {};
  return 0;
}
