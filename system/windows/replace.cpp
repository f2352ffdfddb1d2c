// SPDX-License-Identifier: MIT
#include "system/replace.h"

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string_view>

#include "system/temporary_name.h"
#include "system/windows/wide.h"

namespace {

// How many random temporary names are tried.
constexpr int MaxTemporaryTries = 16;

ReplaceOutcome Failed(int Error, ReplaceStep Step) { return {Error, Step, false}; }
int LastError() { return static_cast<int>(::GetLastError()); }
HANDLE Win(NativeHandle Handle) { return reinterpret_cast<HANDLE>(Handle); }  // NOLINT(performance-no-int-to-ptr)
NativeHandle Native(HANDLE Handle) { return reinterpret_cast<NativeHandle>(Handle); }

// The target's and the temporary file's names, in the \\?\ form. Only one
// replacement runs at a time.
WideName TargetName;
WideName TemporaryName;

/// Upper-cases the letters a to z.
char Upper(char Ch) { return Ch >= 'a' && Ch <= 'z' ? static_cast<char>(Ch - 32) : Ch; }

/// True when the last component of Path names a device, as Windows reads
/// names: CON, PRN, AUX, NUL, COM0 to COM9 and LPT0 to LPT9 (also with a
/// superscript digit), CONIN$ and CONOUT$, in any case, and also with an
/// extension or blanks after them, such as "nul.scd" or "COM1 .txt".
bool IsDeviceName(std::string_view Path) {
  const std::size_t Slash = Path.find_last_of("/\\:");
  std::string_view Name = Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
  Name = Name.substr(0, Name.find('.'));
  while (!Name.empty() && Name.back() == ' ') Name.remove_suffix(1);
  std::array<char, 8> Base{};
  if (Name.size() > Base.size()) return false;
  for (std::size_t I = 0; I < Name.size(); ++I) Base[I] = Upper(Name[I]);
  const std::string_view Word(Base.data(), Name.size());
  constexpr std::array<std::string_view, 6> Devices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(Devices.begin(), Devices.end(), Word) != Devices.end()) return true;
  if (!Word.starts_with("COM") && !Word.starts_with("LPT")) return false;
  const std::string_view Digit = Word.substr(3);
  if (Digit.size() == 1) return Digit[0] >= '0' && Digit[0] <= '9';
  // The superscripts one, two and three, in UTF-8.
  return Digit == "\xC2\xB9" || Digit == "\xC2\xB2" || Digit == "\xC2\xB3";
}

/// What stands at the target's name now.
struct Target {
  bool Exists = false;
  FileIdentity Identity{};
};

/// Settles TargetName, the file that is replaced: the absolute form of
/// Path, or where the links there lead. A device, a directory, anything
/// that is not a disk file and a read-only file are refused.
ReplaceOutcome FindTarget(const char* Path, Target& Found) {
  const std::string_view Name(Path);
  if (IsDeviceName(Name)) return Failed(ERROR_INVALID_PARAMETER, ReplaceStep::Refusing);
  if (Name.ends_with('/') || Name.ends_with('\\')) return Failed(DirectoryError(), ReplaceStep::Refusing);
  if (const int Error = LongPath(Path, TargetName); Error != 0) return Failed(Error, ReplaceStep::Checking);
  if (TargetName.View().starts_with(LR"(\\.\)")) return Failed(ERROR_INVALID_PARAMETER, ReplaceStep::Refusing);
  SystemFile Existing(Native(::CreateFileW(TargetName.CStr(), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
  if (!Existing.IsOpen()) {
    const int Error = LastError();
    if (Error != ERROR_FILE_NOT_FOUND) return Failed(Error, ReplaceStep::Checking);
    return {};
  }
  if (::GetFileType(Win(Existing.Get())) != FILE_TYPE_DISK) {
    return Failed(ERROR_INVALID_PARAMETER, ReplaceStep::Refusing);
  }
  BY_HANDLE_FILE_INFORMATION Facts{};
  if (::GetFileInformationByHandle(Win(Existing.Get()), &Facts) == 0) return Failed(LastError(), ReplaceStep::Checking);
  if ((Facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Failed(DirectoryError(), ReplaceStep::Refusing);
  // Windows refuses to replace a read-only file, and Wine replaces it: the
  // attribute is checked here so that both refuse it alike.
  if ((Facts.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return Failed(ERROR_ACCESS_DENIED, ReplaceStep::Refusing);
  }
  // The name of the file that was opened, in the \\?\ form: through a
  // symbolic link, the file it leads to is replaced and the link stays. (A
  // dangling link opens nothing, so the new file takes the link's place.)
  const DWORD Length = ::GetFinalPathNameByHandleW(Win(Existing.Get()), TargetName.Chars.data(),
                                                   static_cast<DWORD>(TargetName.Chars.size()), VOLUME_NAME_DOS);
  if (Length == 0) return Failed(LastError(), ReplaceStep::Checking);
  if (Length >= TargetName.Chars.size()) return Failed(ERROR_FILENAME_EXCED_RANGE, ReplaceStep::Checking);
  TargetName.Size = Length;
  Found.Exists = true;
  Found.Identity = {Facts.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(Facts.nFileIndexHigh) << 32U) | Facts.nFileIndexLow};
  if (const int Error = Existing.Close(); Error != 0) return Failed(Error, ReplaceStep::Checking);
  return {};
}

// While the temporary file exists, a console event that would end the
// process (Ctrl-C, Ctrl-Break, the console window closing, logoff or
// shutdown) waits: the handler runs on a thread of its own and takes Busy,
// which the replacement holds until the temporary file is gone or in the
// target's place. Then the handler ends the process, as the system's own
// handler would.
SRWLOCK Busy = SRWLOCK_INIT;
std::atomic<bool> EventArrived = false;

BOOL WINAPI OnConsoleEvent(DWORD /*Event*/) {
  EventArrived = true;
  ::AcquireSRWLockExclusive(&Busy);
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

class ConsoleEventsHeld {
 public:
  ConsoleEventsHeld() {
    static bool Installed = false;
    if (!Installed) {
      if (::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) == 0) {
        Error = LastError();
        return;
      }
      Installed = true;
    }
    ::AcquireSRWLockExclusive(&Busy);
    Held = true;
  }
  ~ConsoleEventsHeld() {
    if (!Held) return;
    ::ReleaseSRWLockExclusive(&Busy);
    // The handler ends the process now; nothing more may happen here.
    if (EventArrived) ::Sleep(INFINITE);
  }
  ConsoleEventsHeld(const ConsoleEventsHeld&) = delete;
  ConsoleEventsHeld& operator=(const ConsoleEventsHeld&) = delete;

  /// 0, or the error number of installing the handler.
  [[nodiscard]] int Failure() const { return Error; }
  /// True when an event came that ends the process once let through.
  [[nodiscard]] static bool Arrived() { return EventArrived; }

 private:
  bool Held = false;
  int Error = 0;
};

/// Sets TemporaryName to a new random temporary name beside the target (see
/// TemporaryNameOf).
int RandomName() {
  TemporaryBits Bits{};
  const NTSTATUS Status =
      ::BCryptGenRandom(nullptr, Bits.data(), static_cast<ULONG>(Bits.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (!BCRYPT_SUCCESS(Status)) return ERROR_GEN_FAILURE;
  const std::wstring_view Target = TargetName.View();
  const std::size_t Directory = Target.rfind(L'\\') + 1;
  TemporaryName.Size = 0;
  const std::array<wchar_t, TemporaryNameLength> Name = TemporaryNameOf<wchar_t>(Bits);
  if (!TemporaryName.Append(Target.substr(0, Directory)) || !TemporaryName.Append({Name.data(), Name.size()})) {
    return ERROR_FILENAME_EXCED_RANGE;
  }
  return 0;
}

/// Creates the temporary file, exclusively, under a new random name.
ReplaceOutcome CreateTemporary(SystemFile& File) {
  for (int Try = 0; Try < MaxTemporaryTries; ++Try) {
    if (const int Error = RandomName(); Error != 0) return Failed(Error, ReplaceStep::CreatingTemporary);
    File = SystemFile(Native(
        ::CreateFileW(TemporaryName.CStr(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (File.IsOpen()) return {};
    const int Error = LastError();
    if (Error != ERROR_FILE_EXISTS && Error != ERROR_ALREADY_EXISTS) {
      return Failed(Error, ReplaceStep::CreatingTemporary);
    }
  }
  return Failed(ERROR_FILE_EXISTS, ReplaceStep::CreatingTemporary);
}

/// Returns 0 when the target may be deleted now, or why not: the sharing
/// violation when another program holds it open without sharing delete.
/// ReplaceFileW would fail then too, but Wine's leaves a temporary file of
/// its own behind ("rf" and hexadecimal digits, ".tmp"), so it is not
/// asked.
int MayDelete() {
  SystemFile Target(
      Native(::CreateFileW(TargetName.CStr(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
  if (!Target.IsOpen()) return LastError();
  return Target.Close();
}

/// Writes, flushes and closes the temporary file and puts it in the
/// target's place: ReplaceFileW where the target exists, which keeps its
/// attributes and access control list, MoveFileExW where it does not. On
/// any failure the temporary file is deleted and the target keeps its bytes.
ReplaceOutcome WriteAndSwap(const Target& At, std::span<const std::uint8_t> Bytes) {
  SystemFile File;
  if (const ReplaceOutcome Created = CreateTemporary(File); Created.Error != 0) return Created;
  const auto Fail = [&](ReplaceOutcome Failure) {
    if (File.IsOpen()) (void)File.Close();
    (void)::DeleteFileW(TemporaryName.CStr());
    return Failure;
  };
  if (const int Error = WriteBytes(File.Get(), Bytes.data(), Bytes.size()); Error != 0) {
    return Fail(Failed(Error, ReplaceStep::Writing));
  }
  if (::FlushFileBuffers(Win(File.Get())) == 0) return Fail(Failed(LastError(), ReplaceStep::Syncing));
  if (const int Error = File.Close(); Error != 0) return Fail(Failed(Error, ReplaceStep::Closing));
  if (ConsoleEventsHeld::Arrived()) return Fail(Failed(ERROR_OPERATION_ABORTED, ReplaceStep::Refusing));
  if (At.Exists) {
    if (const int Error = MayDelete(); Error != 0) return Fail(Failed(Error, ReplaceStep::Renaming));
  }
  const BOOL Swapped = At.Exists ? ::ReplaceFileW(TargetName.CStr(), TemporaryName.CStr(), nullptr, 0, nullptr, nullptr)
                                 : ::MoveFileExW(TemporaryName.CStr(), TargetName.CStr(),
                                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (Swapped == 0) {
    const int Error = LastError();
    // Windows says the target is gone and the new bytes still stand under
    // the temporary name: they are moved into the target's place, as
    // deleting them would leave no schedule at all.
    if (Error == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
        ::GetFileAttributesW(TargetName.CStr()) == INVALID_FILE_ATTRIBUTES &&
        ::MoveFileExW(TemporaryName.CStr(), TargetName.CStr(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
            0) {
      return {0, ReplaceStep::Renaming, true};
    }
    return Fail(Failed(Error, ReplaceStep::Renaming));
  }
  return {0, ReplaceStep::Renaming, true};
}

}  // namespace

ReplaceOutcome ReplaceFileSafely(const char* Path, std::span<const std::uint8_t> Bytes, const FileIdentity* Keep) {
  Target At;
  if (const ReplaceOutcome Found = FindTarget(Path, At); Found.Error != 0) return Found;
  if (At.Exists && Keep != nullptr && At.Identity == *Keep)
    return Failed(ERROR_INVALID_PARAMETER, ReplaceStep::Refusing);
  const ConsoleEventsHeld Events;
  if (Events.Failure() != 0) return Failed(Events.Failure(), ReplaceStep::CreatingTemporary);
  // A directory cannot be flushed on Windows: MoveFileExW writes the move
  // through itself, and ReplaceFileW's rename is the file system's own.
  return WriteAndSwap(At, Bytes);
}
