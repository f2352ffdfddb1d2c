// SPDX-License-Identifier: MIT
// The Windows side's primitives of the replacement flow, and their helpers.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "system/replace_side.h"
#include "system/windows/handle.h"

namespace {

int LastError() { return static_cast<int>(::GetLastError()); }
NativeHandle Native(HANDLE Handle) { return reinterpret_cast<NativeHandle>(Handle); }
ReplaceOutcome Failed(int Error, ReplaceStep Step) { return {Error, Step, false}; }

// The rename with POSIX semantics, from Windows 10 1607 on: it replaces a
// target that others hold open with delete shared, where the older rename
// fails. Declared here, as the headers offer it only to builds for newer
// systems.
constexpr auto FileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD RenameReplaceIfExists = 0x1;
constexpr DWORD RenamePosixSemantics = 0x2;

/// FILE_RENAME_INFO with the flags of FileRenameInfoEx in place of its
/// ReplaceIfExists, and room for the longest name.
struct RenameInformation {
  DWORD Flags;
  HANDLE RootDirectory;
  DWORD FileNameLength;  // in bytes, without a terminating NUL
  std::array<wchar_t, LongPathRoom> FileName;
};
static_assert(offsetof(RenameInformation, FileName) == offsetof(FILE_RENAME_INFO, FileName));
RenameInformation Rename;

// The old file's owner, group and access list, as GetFileSecurityW gives
// them: an access list holds at most 64 KiB, each security identifier 68
// bytes, so 66 KiB hold any. The new file's owner and group need far less.
alignas(SECURITY_DESCRIPTOR_RELATIVE) std::array<unsigned char, 67584> OldSecurity;
alignas(SECURITY_DESCRIPTOR_RELATIVE) std::array<unsigned char, 1024> NewSecurity;

// The attributes a new file takes from the old one. Read-only is refused
// before; compression and encryption are the folder's.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;

/// Reads the Parts of the security descriptor of the file named Name into
/// Room.
int ReadSecurity(const wchar_t* Name, SECURITY_INFORMATION Parts, std::span<unsigned char> Room) {
  DWORD Needed = 0;
  if (::GetFileSecurityW(Name, Parts, Room.data(), static_cast<DWORD>(Room.size()), &Needed) == 0) return LastError();
  return 0;
}

/// Reads the Parts of the security descriptor of the open File into Room.
int ReadSecurity(HANDLE File, SECURITY_INFORMATION Parts, std::span<unsigned char> Room) {
  DWORD Needed = 0;
  if (::GetKernelObjectSecurity(File, Parts, Room.data(), static_cast<DWORD>(Room.size()), &Needed) == 0) {
    return LastError();
  }
  return 0;
}

/// True when the owner and the group of the descriptors A and B are the
/// same.
bool SameOwnerAndGroup(PSECURITY_DESCRIPTOR A, PSECURITY_DESCRIPTOR B) {
  PSID OwnerA = nullptr;
  PSID OwnerB = nullptr;
  PSID GroupA = nullptr;
  PSID GroupB = nullptr;
  BOOL Defaulted = FALSE;
  if (::GetSecurityDescriptorOwner(A, &OwnerA, &Defaulted) == 0 ||
      ::GetSecurityDescriptorOwner(B, &OwnerB, &Defaulted) == 0 ||
      ::GetSecurityDescriptorGroup(A, &GroupA, &Defaulted) == 0 ||
      ::GetSecurityDescriptorGroup(B, &GroupB, &Defaulted) == 0) {
    return false;
  }
  const auto Same = [](PSID X, PSID Y) { return X == nullptr ? Y == nullptr : Y != nullptr && ::EqualSid(X, Y) != 0; };
  return Same(OwnerA, OwnerB) && Same(GroupA, GroupB);
}

/// Why a rename that failed with Error for the whole window fails: under
/// Wine a rename onto a file that any handle holds open answers access
/// denied, so a handle without delete sharing, which no rename overcomes,
/// is told apart by an open for deleting, taken only once the run has
/// failed anyway.
int WhyHeld(const ReplaceTarget& At, int Error) {
  if (Error != ERROR_ACCESS_DENIED) return Error;
  SystemFile Target(Native(::CreateFileW(At.Name.CStr(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
  return !Target.IsOpen() && LastError() == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : Error;
}

/// True when the system or the file system lacks the rename with POSIX
/// semantics (Wine, Windows before 10 1607, FAT).
bool IsRenameExUnsupported(int Error) {
  return Error == ERROR_INVALID_PARAMETER || Error == ERROR_INVALID_FUNCTION || Error == ERROR_NOT_SUPPORTED ||
         Error == ERROR_CALL_NOT_IMPLEMENTED;
}

/// Renames the temporary file over the target in one step. Returns 0, or
/// the error number.
int RenameOver(const ReplaceTarget& At, const ReplaceTemporary& Temp) {
  static bool RenameExWorks = true;
  if (RenameExWorks) {
    SystemFile Temporary(
        Native(::CreateFileW(Temp.Name.CStr(), DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!Temporary.IsOpen()) return LastError();
    const std::wstring_view Target = At.Name.View();
    Rename.Flags = RenameReplaceIfExists | RenamePosixSemantics;
    Rename.RootDirectory = nullptr;
    Rename.FileNameLength = static_cast<DWORD>(Target.size() * sizeof(wchar_t));
    std::copy(Target.begin(), Target.end(), Rename.FileName.begin());
    Rename.FileName[Target.size()] = L'\0';
    const DWORD Size =
        static_cast<DWORD>(offsetof(RenameInformation, FileName) + (Target.size() + 1) * sizeof(wchar_t));
    const int Error =
        ::SetFileInformationByHandle(Win(Temporary.Get()), FileRenameInfoEx, &Rename, Size) != 0 ? 0 : LastError();
    const int Closed = Temporary.Close();
    if (!IsRenameExUnsupported(Error)) return Error != 0 ? Error : Closed;
    RenameExWorks = false;
  }
  return ::MoveFileExW(Temp.Name.CStr(), At.Name.CStr(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0
             ? 0
             : LastError();
}

// How long, in milliseconds, a rename that another program's handle on the
// target blocks is tried again, about every millisecond: another run of
// this program, a virus scanner or a reader holds it for a moment, and a
// reader that polls the file leaves it free between two of its opens.
constexpr ULONGLONG RenameWindow = 2000;

int SystemRandomBits(TemporaryBits& Bits) {
  const NTSTATUS Status =
      ::BCryptGenRandom(nullptr, Bits.data(), static_cast<ULONG>(Bits.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  return BCRYPT_SUCCESS(Status) ? 0 : ERROR_GEN_FAILURE;
}

constexpr TemporaryNaming Naming{SystemRandomBits,
                                 [](int Error) { return Error == ERROR_FILE_EXISTS || Error == ERROR_ALREADY_EXISTS; },
                                 ERROR_FILE_EXISTS};

/// Creates the temporary file, exclusively, as Name beside the target.
int CreateNamedTemporary(const ReplaceTarget& At, ReplaceTemporary& Temp, std::string_view Name) {
  const std::wstring_view Target = At.Name.View();
  const std::size_t Directory = Target.rfind(L'\\') + 1;
  Temp.Name.Size = 0;
  if (!Temp.Name.Append(Target.substr(0, Directory))) return ERROR_FILENAME_EXCED_RANGE;
  // The temporary name is ASCII.
  for (const char Ch : Name) {
    const wchar_t Wide = static_cast<wchar_t>(Ch);
    if (!Temp.Name.Append({&Wide, 1})) return ERROR_FILENAME_EXCED_RANGE;
  }
  Temp.File = SystemFile(Native(::CreateFileW(Temp.Name.CStr(), GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr)));
  return Temp.File.IsOpen() ? 0 : LastError();
}

ReplaceOutcome ChangedMeanwhile() { return {ChangedFileError, ReplaceStep::Renaming, false, true}; }

/// Whether the file at the target's name is the one Expected read,
/// unchanged: the same file, of the same size and times, with the same
/// bytes. It is compared through a handle that lets nobody write it,
/// delete it or rename over it meanwhile.
int IsAsRead(const ReplaceTarget& At, const ReplaceExpectation& Expected, bool& Same) {
  Same = false;
  const SystemFile File(Native(::CreateFileW(At.Name.CStr(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!File.IsOpen()) {
    const int Error = LastError();
    return Error == ERROR_FILE_NOT_FOUND ? 0 : Error;
  }
  BY_HANDLE_FILE_INFORMATION Facts{};
  FILE_BASIC_INFO Times{};
  if (::GetFileInformationByHandle(Win(File.Get()), &Facts) == 0 ||
      ::GetFileInformationByHandleEx(Win(File.Get()), FileBasicInfo, &Times, sizeof Times) == 0) {
    return LastError();
  }
  const FileIdentity Identity{Facts.dwVolumeSerialNumber,
                              (static_cast<std::uint64_t>(Facts.nFileIndexHigh) << 32U) | Facts.nFileIndexLow};
  const std::uint64_t Size = (static_cast<std::uint64_t>(Facts.nFileSizeHigh) << 32U) | Facts.nFileSizeLow;
  const FileStamp& Read = Expected.Read;
  if (Identity != Read.Identity || Size != Read.Size || Times.LastWriteTime.QuadPart != Read.Modified ||
      Times.ChangeTime.QuadPart != Read.Changed) {
    return 0;
  }
  return HoldsBytes(File.Get(), Expected.Bytes, Same);
}

/// Renames the temporary file to the target's name, where no file was read:
/// a rename that never replaces, so that a file that came meanwhile stays.
ReplaceOutcome PublishWhereNoneWas(const ReplaceTarget& At, const ReplaceTemporary& Temp) {
  if (::MoveFileExW(Temp.Name.CStr(), At.Name.CStr(), MOVEFILE_WRITE_THROUGH) != 0) {
    return {0, ReplaceStep::Renaming, true};
  }
  const int Error = LastError();
  if (Error == ERROR_ALREADY_EXISTS || Error == ERROR_FILE_EXISTS) return ChangedMeanwhile();
  return Failed(Error, ReplaceStep::Renaming);
}

/// The kept file's name, beside the target.
WideName KeptName;

/// Renames the temporary file to the first free name of TARGET.tarquel-new,
/// TARGET.tarquel-new.1 to .99, set in KeptName; false when none fits or is
/// free.
bool NameKeptFile(const ReplaceTarget& At, const ReplaceTemporary& Temp) {
  for (int Number = 0; Number < 100; ++Number) {
    KeptName.Size = 0;
    std::array<wchar_t, 4> Digits{};
    std::size_t Used = 0;
    if (Number != 0) {
      Digits[Used++] = L'.';
      if (Number >= 10) Digits[Used++] = static_cast<wchar_t>(L'0' + Number / 10);
      Digits[Used++] = static_cast<wchar_t>(L'0' + Number % 10);
    }
    if (!KeptName.Append(At.Name.View()) || !KeptName.Append(L".tarquel-new") ||
        !KeptName.Append({Digits.data(), Used})) {
      return false;
    }
    if (::MoveFileExW(Temp.Name.CStr(), KeptName.CStr(), MOVEFILE_WRITE_THROUGH) != 0) return true;
    const int Error = LastError();
    if (Error != ERROR_ALREADY_EXISTS && Error != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

}  // namespace

static_assert(KeptFileError == ERROR_INVALID_PARAMETER && InterruptedError == ERROR_OPERATION_ABORTED &&
              ChangedFileError == ERROR_FILE_INVALID);

int CreateTemporary(ReplaceTarget& At, ReplaceTemporary& Temp) {
  return WithFreeName(Naming, [&](std::string_view Name) { return CreateNamedTemporary(At, Temp, Name); });
}

// The owner and group when they differ from the new file's (this needs the
// right to give files away), then the access list as it stands, protection
// from inheritance included, then the attributes. The system access list,
// which needs a privilege, is not copied.
ReplaceOutcome CopyOldFileOnto(const ReplaceTarget& At, const ReplaceTemporary& Temp) {
  if (!At.Exists) return {};
  constexpr SECURITY_INFORMATION Parts =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (const int Error = ReadSecurity(At.Name.CStr(), Parts, OldSecurity); Error != 0) {
    return Failed(Error, ReplaceStep::AccessList);
  }
  if (const int Error =
          ReadSecurity(Win(Temp.File.Get()), OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, NewSecurity);
      Error != 0) {
    return Failed(Error, ReplaceStep::Owner);
  }
  if (!SameOwnerAndGroup(OldSecurity.data(), NewSecurity.data()) &&
      ::SetFileSecurityW(Temp.Name.CStr(), OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                         OldSecurity.data()) == 0) {
    return Failed(LastError(), ReplaceStep::Owner);
  }
  if (::SetKernelObjectSecurity(Win(Temp.File.Get()), DACL_SECURITY_INFORMATION, OldSecurity.data()) == 0) {
    return Failed(LastError(), ReplaceStep::AccessList);
  }
  FILE_BASIC_INFO Basic{};  // times of 0 stay as they are
  Basic.FileAttributes = (At.Attributes & KeptAttributes) != 0 ? At.Attributes & KeptAttributes : FILE_ATTRIBUTE_NORMAL;
  if (::SetFileInformationByHandle(Win(Temp.File.Get()), FileBasicInfo, &Basic, sizeof(Basic)) == 0) {
    return Failed(LastError(), ReplaceStep::Attributes);
  }
  return {};
}

ReplaceOutcome SyncTemporary(ReplaceTarget& /*At*/, ReplaceTemporary& Temp) {
  if (::FlushFileBuffers(Win(Temp.File.Get())) == 0) return Failed(LastError(), ReplaceStep::Syncing);
  return {};
}

// One rename that replaces the target, so that its name never stands empty.
// A handle on the target that blocks it is waited out; Windows answers
// access denied while one that shares delete is open (under Wine: while any
// is open), and a sharing violation while one that does not is. A
// read-only target, which also answers access denied, was refused before.
// A directory cannot be flushed on Windows: the rename is the file system's
// own, and MoveFileExW writes it through.
// cppcheck-suppress constParameter ; the POSIX side's Publish changes both
ReplaceOutcome Publish(ReplaceTarget& At, ReplaceTemporary& Temp, const ReplaceExpectation* Expected) {
  if (Expected != nullptr) {
    if (!Expected->Read.Exists) return PublishWhereNoneWas(At, Temp);
    bool Same = false;
    if (const int Error = IsAsRead(At, *Expected, Same); Error != 0) return Failed(Error, ReplaceStep::Renaming);
    if (!Same) return ChangedMeanwhile();
  }
  const ULONGLONG Start = ::GetTickCount64();
  for (int Try = 0;; ++Try) {
    const int Error = RenameOver(At, Temp);
    if (Error == 0) return {0, ReplaceStep::Renaming, true};
    if (Error != ERROR_ACCESS_DENIED && Error != ERROR_SHARING_VIOLATION) return Failed(Error, ReplaceStep::Renaming);
    if (::GetTickCount64() - Start >= RenameWindow) return Failed(WhyHeld(At, Error), ReplaceStep::Renaming);
    // The first tries only yield: another run's handle is the briefest.
    ::Sleep(Try < 8 ? 0 : 1);
  }
}

// The kept file's path is the whole name Windows gives it, without the
// \\?\ form's head.
void KeepTemporary(const char* /*Path*/, const ReplaceTarget& At, ReplaceTemporary& Temp,
                   ReplaceExpectation& Expected) {
  if (Temp.File.IsOpen()) (void)Temp.File.Close();
  std::wstring_view Whole = (NameKeptFile(At, Temp) ? KeptName : Temp.Name).View();
  std::size_t Used = 0;
  if (Whole.starts_with(LR"(\\?\UNC\)")) {
    Whole.remove_prefix(8);
    Used = std::string_view(R"(\\)").copy(Expected.KeptPath.data(), Expected.KeptPath.size());
  } else if (Whole.starts_with(LR"(\\?\)")) {
    Whole.remove_prefix(4);
  }
  const std::span<char> Room = Expected.KeptPath.subspan(Used);
  const int Size = ::WideCharToMultiByte(CP_UTF8, 0, Whole.data(), static_cast<int>(Whole.size()), Room.data(),
                                         static_cast<int>(Room.size()), nullptr, nullptr);
  Expected.KeptSize = Size > 0 ? Used + static_cast<std::size_t>(Size) : 0;
}

void DiscardTemporary(const ReplaceTarget& /*At*/, ReplaceTemporary& Temp) {
  if (Temp.File.IsOpen()) (void)Temp.File.Close();
  (void)::DeleteFileW(Temp.Name.CStr());
}
