// SPDX-License-Identifier: MIT
// Settling the file that the name of the file to replace stands for.
#include <windows.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "system/replace_side.h"
#include "system/windows/handle.h"

namespace {

ReplaceOutcome Failed(int Error, ReplaceStep Step) { return {Error, Step, false}; }
int LastError() { return static_cast<int>(::GetLastError()); }
NativeHandle Native(HANDLE Handle) { return reinterpret_cast<NativeHandle>(Handle); }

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

/// Settles Found.Name, the file that is replaced: the absolute form of
/// Path, or where the links there lead. A device, a directory, anything
/// that is not a disk file and a read-only file are refused.
ReplaceOutcome FindTarget(const char* Path, ReplaceTarget& Found) {
  const std::string_view Name(Path);
  if (IsDeviceName(Name)) return Failed(ERROR_INVALID_PARAMETER, ReplaceStep::Refusing);
  if (Name.ends_with('/') || Name.ends_with('\\')) return Failed(DirectoryError(), ReplaceStep::Refusing);
  if (const int Error = LongPath(Path, Found.Name); Error != 0) return Failed(Error, ReplaceStep::Checking);
  if (IsDeviceNamespace(Found.Name)) return Failed(ERROR_INVALID_PARAMETER, ReplaceStep::Refusing);
  SystemFile Existing(Native(::CreateFileW(Found.Name.CStr(), FILE_READ_ATTRIBUTES,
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
  const DWORD Length = ::GetFinalPathNameByHandleW(Win(Existing.Get()), Found.Name.Chars.data(),
                                                   static_cast<DWORD>(Found.Name.Chars.size()), VOLUME_NAME_DOS);
  if (Length == 0) return Failed(LastError(), ReplaceStep::Checking);
  if (Length >= Found.Name.Chars.size()) return Failed(ERROR_FILENAME_EXCED_RANGE, ReplaceStep::Checking);
  Found.Name.Size = Length;
  Found.Exists = true;
  Found.Attributes = Facts.dwFileAttributes;
  Found.Identity = {Facts.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(Facts.nFileIndexHigh) << 32U) | Facts.nFileIndexLow};
  if (const int Error = Existing.Close(); Error != 0) return Failed(Error, ReplaceStep::Checking);
  return {};
}

}  // namespace

ReplaceOutcome FollowTarget(const char* Path, const FileIdentity* Keep, ReplaceTarget& At) {
  if (const ReplaceOutcome Found = FindTarget(Path, At); Found.Error != 0) return Found;
  if (IsKept(At, Keep)) return Failed(KeptFileError, ReplaceStep::Refusing);
  return {};
}
