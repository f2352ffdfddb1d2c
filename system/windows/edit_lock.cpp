// SPDX-License-Identifier: MIT
#include "system/edit_lock.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <span>
#include <string_view>

#include "system/windows/wide.h"

namespace {

WideName Long;

int LastError() { return static_cast<int>(::GetLastError()); }

bool IsMissing(int Error) { return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND; }

/// Takes the mutex "Local\tarquel-edit-KIND-HASH" for Bytes.
int TakeMutex(std::wstring_view Kind, std::span<const unsigned char> Bytes, SystemFile& Held) {
  // FNV-1a: a name for the bytes, not a secret.
  const std::uint64_t Hash =
      std::accumulate(Bytes.begin(), Bytes.end(), std::uint64_t{14695981039346656037ULL},
                      [](std::uint64_t Sum, unsigned char Byte) { return (Sum ^ Byte) * 1099511628211ULL; });
  std::array<wchar_t, 64> Name{};
  std::size_t Used = 0;
  for (const std::wstring_view Piece : {std::wstring_view(L"Local\\tarquel-edit-"), Kind, std::wstring_view(L"-")}) {
    Used += Piece.copy(Name.data() + Used, Piece.size());
  }
  for (std::size_t I = 0; I < 16; ++I) Name[Used++] = L"0123456789abcdef"[(Hash >> (60 - 4 * I)) & 0xFU];
  const HANDLE Mutex = ::CreateMutexW(nullptr, FALSE, Name.data());
  if (Mutex == nullptr) return LastError();
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    (void)::CloseHandle(Mutex);
    return ERROR_LOCK_VIOLATION;
  }
  Held = SystemFile(reinterpret_cast<NativeHandle>(Mutex));
  return 0;
}

}  // namespace

// A named mutex, which holds no handle on the file that could stand in the
// way of its replacement, and ends with the program however it ends: named
// for the file's identity, or while there is no file for its whole name
// (upper-cased, as the file system compares names).
int LockForEditing(const char* Path, SystemFile& Held) {
  FileStamp Stamp;
  if (const int Error = StampOf(Path, Stamp); Error != 0) return Error;
  if (Stamp.Exists) {
    std::array<unsigned char, 16> Identity{};
    for (std::size_t I = 0; I < 8; ++I) {
      Identity[I] = static_cast<unsigned char>(Stamp.Identity.Device >> (8 * I));
      Identity[8 + I] = static_cast<unsigned char>(Stamp.Identity.Number >> (8 * I));
    }
    return TakeMutex(L"file", Identity, Held);
  }
  if (const int Error = LongPath(Path, Long); Error != 0) return Error;
  (void)::CharUpperBuffW(Long.Chars.data(), static_cast<DWORD>(Long.Size));
  return TakeMutex(L"name", {reinterpret_cast<const unsigned char*>(Long.CStr()), Long.Size * sizeof(wchar_t)}, Held);
}

int LockTakenError() { return ERROR_LOCK_VIOLATION; }

int StampOf(const char* Path, FileStamp& Stamp) {
  Stamp = {};
  if (const int Error = LongPath(Path, Long); Error != 0) return Error;
  const HANDLE File = ::CreateFileW(Long.CStr(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (File == INVALID_HANDLE_VALUE) {
    const int Error = LastError();
    return IsMissing(Error) ? 0 : Error;
  }
  const SystemFile Opened(reinterpret_cast<NativeHandle>(File));
  BY_HANDLE_FILE_INFORMATION Facts{};
  if (::GetFileInformationByHandle(File, &Facts) == 0) return LastError();
  FILE_BASIC_INFO Times{};
  if (::GetFileInformationByHandleEx(File, FileBasicInfo, &Times, sizeof Times) == 0) return LastError();
  Stamp.Exists = true;
  Stamp.Identity = {Facts.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(Facts.nFileIndexHigh) << 32U) | Facts.nFileIndexLow};
  Stamp.Size = (static_cast<std::uint64_t>(Facts.nFileSizeHigh) << 32U) | Facts.nFileSizeLow;
  Stamp.Modified = Times.LastWriteTime.QuadPart;
  Stamp.Changed = Times.ChangeTime.QuadPart;
  return 0;
}

// OpenForReading refuses here what is no disk file.
int OpenEventFile(const char* Path, SystemFile& File) { return OpenForReading(Path, File); }
