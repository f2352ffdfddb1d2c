// SPDX-License-Identifier: MIT
// The Windows side's primitives of the replacement flow.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <string_view>

#include "system/replace_side.h"

namespace {

int LastError() { return static_cast<int>(::GetLastError()); }
HANDLE Win(NativeHandle Handle) { return reinterpret_cast<HANDLE>(Handle); }  // NOLINT(performance-no-int-to-ptr)
NativeHandle Native(HANDLE Handle) { return reinterpret_cast<NativeHandle>(Handle); }

// The temporary file's name beside the target, in the \\?\ form.
WideName TemporaryName;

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

}  // namespace

WideName TargetName;

ReplaceOutcome PrepareDirectory(ReplaceTarget& /*At*/) { return {}; }

int SystemRandomBits(TemporaryBits& Bits) {
  const NTSTATUS Status =
      ::BCryptGenRandom(nullptr, Bits.data(), static_cast<ULONG>(Bits.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  return BCRYPT_SUCCESS(Status) ? 0 : ERROR_GEN_FAILURE;
}

int OpenAnonymousTemporary(const ReplaceTarget& /*At*/, ReplaceTemporary& /*Temp*/) { return NoAnonymousFiles; }

int CreateNamedTemporary(const ReplaceTarget& /*At*/, ReplaceTemporary& Temp, std::string_view Name) {
  const std::wstring_view Target = TargetName.View();
  const std::size_t Directory = Target.rfind(L'\\') + 1;
  TemporaryName.Size = 0;
  if (!TemporaryName.Append(Target.substr(0, Directory))) return ERROR_FILENAME_EXCED_RANGE;
  // The temporary name is ASCII.
  for (const char Ch : Name) {
    const wchar_t Wide = static_cast<wchar_t>(Ch);
    if (!TemporaryName.Append({&Wide, 1})) return ERROR_FILENAME_EXCED_RANGE;
  }
  Temp.File = SystemFile(Native(
      ::CreateFileW(TemporaryName.CStr(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
  return Temp.File.IsOpen() ? 0 : LastError();
}

int LinkTemporary(const ReplaceTarget& /*At*/, ReplaceTemporary& /*Temp*/, std::string_view /*Name*/) {
  return NoAnonymousFiles;
}

bool IsNameTaken(int Error) { return Error == ERROR_FILE_EXISTS || Error == ERROR_ALREADY_EXISTS; }
int NameTakenError() { return ERROR_FILE_EXISTS; }
int InvalidNameError() { return ERROR_INVALID_PARAMETER; }
int InterruptedError() { return ERROR_OPERATION_ABORTED; }

// ReplaceFileW keeps the old file's attributes and access control list
// itself.
ReplaceOutcome CopyOldFileOnto(const ReplaceTarget& /*At*/, const ReplaceTemporary& /*Temp*/) { return {}; }

int SyncTemporary(const ReplaceTarget& /*At*/, ReplaceTemporary& Temp) {
  return ::FlushFileBuffers(Win(Temp.File.Get())) != 0 ? 0 : LastError();
}

// ReplaceFileW where the target exists, MoveFileExW where it does not.
int SwapIn(const ReplaceTarget& At, const ReplaceTemporary& /*Temp*/) {
  if (At.Exists) {
    if (const int Error = MayDelete(); Error != 0) return Error;
  }
  const BOOL Swapped = At.Exists ? ::ReplaceFileW(TargetName.CStr(), TemporaryName.CStr(), nullptr, 0, nullptr, nullptr)
                                 : ::MoveFileExW(TemporaryName.CStr(), TargetName.CStr(),
                                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (Swapped != 0) return 0;
  const int Error = LastError();
  // Windows says the target is gone and the new bytes still stand under the
  // temporary name: they are moved into the target's place, as deleting
  // them would leave no schedule at all.
  if (Error == ERROR_UNABLE_TO_MOVE_REPLACEMENT && ::GetFileAttributesW(TargetName.CStr()) == INVALID_FILE_ATTRIBUTES &&
      ::MoveFileExW(TemporaryName.CStr(), TargetName.CStr(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    return 0;
  }
  return Error;
}

void DiscardTemporary(const ReplaceTarget& /*At*/, ReplaceTemporary& Temp) {
  if (Temp.File.IsOpen()) (void)Temp.File.Close();
  (void)::DeleteFileW(TemporaryName.CStr());
}

// A directory cannot be flushed on Windows: MoveFileExW writes the move
// through itself, and ReplaceFileW's rename is the file system's own.
int SyncDirectory(ReplaceTarget& /*At*/, ReplaceTemporary& /*Temp*/) { return 0; }
