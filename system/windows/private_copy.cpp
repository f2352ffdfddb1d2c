// SPDX-License-Identifier: MIT
#include "system/private_copy.h"

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "system/temporary_name.h"
#include "system/windows/wide.h"

namespace {

// The folder and the copy, for the console event handler, which runs on a
// thread of its own; and the names turned into UTF-16 on the way.
WideName Folder;
WideName Entry;
WideName Joined;
std::atomic<bool> Armed = false;
// The bytes the copy was given, once KeepEditOnSignal has named them (the
// handler reads the rest only after it sees them), and the report of an
// edit kept by a console event.
std::atomic<const char*> OriginalBytes = nullptr;
std::size_t OriginalSize = 0;
std::array<char, 4096> Report;
std::size_t ReportSize = 0;

/// Whether the file at the copy's name holds other bytes than the original
/// (true too when it cannot be told); false before KeepEditOnSignal.
bool HoldsEdit() {
  const char* Bytes = OriginalBytes.load();
  if (Bytes == nullptr) return false;
  const HANDLE Copy = ::CreateFileW(Joined.CStr(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (Copy == INVALID_HANDLE_VALUE) {
    const DWORD Error = ::GetLastError();
    return Error != ERROR_FILE_NOT_FOUND && Error != ERROR_PATH_NOT_FOUND;
  }
  static std::array<char, 4096> Block;
  bool Differs = false;
  for (std::size_t At = 0;;) {
    DWORD Got = 0;
    if (::ReadFile(Copy, Block.data(), static_cast<DWORD>(Block.size()), &Got, nullptr) == 0) {
      Differs = true;
      break;
    }
    if (Got == 0) {
      Differs = At != OriginalSize;
      break;
    }
    if (Got > OriginalSize - At || std::memcmp(Block.data(), Bytes + At, Got) != 0) {
      Differs = true;
      break;
    }
    At += Got;
  }
  (void)::CloseHandle(Copy);
  return Differs;
}

/// Removes every file in the folder and the folder itself.
void RemoveFolder() {
  static WideName Pattern;
  static WideName Name;
  Pattern.Size = 0;
  if (Pattern.Append(Folder.View()) && Pattern.Append(L"\\*")) {
    WIN32_FIND_DATAW Found{};
    const HANDLE Search = ::FindFirstFileW(Pattern.CStr(), &Found);
    if (Search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring_view Leaf(Found.cFileName);
        if (Leaf == L"." || Leaf == L"..") continue;
        Name.Size = 0;
        if (Name.Append(Folder.View()) && Name.Append(L"\\") && Name.Append(Leaf)) (void)::DeleteFileW(Name.CStr());
      } while (::FindNextFileW(Search, &Found) != 0);
      (void)::FindClose(Search);
    }
  }
  (void)::RemoveDirectoryW(Folder.CStr());
}

/// A console event that ends the program (closing the console, Ctrl-C or
/// Ctrl-Break outside the editor, logging off) removes the copy first, or
/// keeps and reports it when it holds an edit, then ends the program with
/// the status the system's handler gives it. That handler is not left to
/// do it: Wine's ends the program with 0, a success.
BOOL WINAPI OnEnd(DWORD /*Event*/) {
  if (Armed.exchange(false)) {
    if (HoldsEdit()) {
      DWORD Written = 0;
      // Nothing is left to do when the report cannot be written.
      (void)::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), Report.data(), static_cast<DWORD>(ReportSize), &Written,
                        nullptr);
    } else {
      RemoveFolder();
    }
  }
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

int LastError() { return static_cast<int>(::GetLastError()); }

/// Sets Out to the copy's name for a file named Name (UTF-8), in UTF-16.
int CopyName(std::string_view Name, WideName& Out) {
  std::array<char, MAX_PATH> Safe{};
  const std::size_t Used = PlainCopyName(Name, Safe);
  // Nothing written: too long, or no character at all (bytes that are no
  // UTF-8).
  if (Used == 0) return Name.size() > Safe.size() ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_NAME;
  return WideFromUtf8({Safe.data(), Used}, Out);
}

/// Makes the copy's folder, Folder: "tarquel-edit." and 16 random
/// hexadecimal digits in the user's temporary folder. It takes the
/// temporary folder's access list, which lets only the user in. Returns 0
/// or the error number.
int MakeFolder() {
  std::array<wchar_t, MAX_PATH + 1> Temporary{};
  const DWORD Units = ::GetTempPathW(static_cast<DWORD>(Temporary.size()), Temporary.data());
  if (Units == 0 || Units >= Temporary.size()) return Units == 0 ? LastError() : ERROR_FILENAME_EXCED_RANGE;
  return RetryWhileTaken(
      MaxTemporaryTries,
      [&] {
        std::array<unsigned char, 8> Bits{};
        if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, Bits.data(), static_cast<ULONG>(Bits.size()),
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
          return static_cast<int>(ERROR_GEN_FAILURE);
        }
        std::array<wchar_t, 17> Hex{};
        for (std::size_t I = 0; I < Bits.size(); ++I) {
          Hex[2 * I] = L"0123456789abcdef"[Bits[I] >> 4U];
          Hex[2 * I + 1] = L"0123456789abcdef"[Bits[I] & 0xFU];
        }
        Folder.Size = 0;
        if (!Folder.Append({Temporary.data(), Units}) || !Folder.Append(L"tarquel-edit.") ||
            !Folder.Append({Hex.data(), 16})) {
          return static_cast<int>(ERROR_FILENAME_EXCED_RANGE);
        }
        return ::CreateDirectoryW(Folder.CStr(), nullptr) != 0 ? 0 : LastError();
      },
      [](int Error) { return Error == ERROR_ALREADY_EXISTS; });
}

}  // namespace

int PrivateCopy::Create(std::string_view Name, SystemFile& Writing) {
  if (Made) return ERROR_ALREADY_EXISTS;
  if (!IsCopyName(Name)) return ERROR_INVALID_NAME;
  if (const int Error = MakeFolder(); Error != 0) return Error;
  Made = true;
  Armed = true;
  // Without the handler an ended run would leave the copy: no copy then.
  int Error = ::SetConsoleCtrlHandler(OnEnd, TRUE) != 0 ? 0 : LastError();
  if (Error == 0) Error = CopyName(Name, Entry);
  Joined.Size = 0;
  if (Error == 0 && (!Joined.Append(Folder.View()) || !Joined.Append(L"\\") || !Joined.Append(Entry.View()))) {
    Error = ERROR_FILENAME_EXCED_RANGE;
  }
  if (Error == 0) {
    const int Bytes = ::WideCharToMultiByte(CP_UTF8, 0, Joined.CStr(), static_cast<int>(Joined.Size), FilePath.data(),
                                            static_cast<int>(FilePath.size() - 1), nullptr, nullptr);
    if (Bytes <= 0) {
      Error = LastError();
    } else {
      FilePath[static_cast<std::size_t>(Bytes)] = '\0';
    }
  }
  if (Error == 0) {
    const HANDLE File =
        ::CreateFileW(Joined.CStr(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE) {
      Error = LastError();
    } else {
      Writing = SystemFile(reinterpret_cast<NativeHandle>(File));
    }
  }
  if (Error != 0) Remove();
  return Error;
}

void PrivateCopy::KeepEditOnSignal(std::string_view Original, std::string_view Text) {
  if (!Made) return;
  // Hidden from the handler while they are set.
  OriginalBytes = nullptr;
  ReportSize = Text.copy(Report.data(), Report.size());
  OriginalSize = Original.size();
  OriginalBytes = Original.data();
}

void PrivateCopy::Remove() {
  if (!Made) return;
  Made = false;
  if (Armed.exchange(false)) RemoveFolder();
  (void)::SetConsoleCtrlHandler(OnEnd, FALSE);
  OriginalBytes = nullptr;
}

void PrivateCopy::Keep() {
  if (!Made) return;
  Made = false;
  Armed = false;
  (void)::SetConsoleCtrlHandler(OnEnd, FALSE);
  OriginalBytes = nullptr;
}

// This side reads the copy by its name, and its handler removes it.
int PrivateCopy::OpenToRead(SystemFile& File) const { return OpenForReading(Path(), File); }
