// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_PRIVATE_COPY_H
#define TARQUEL_SYSTEM_PRIVATE_COPY_H

// A copy of a file to be edited, in a folder of its own that no other user
// may enter.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "system/edit_lock.h"
#include "system/file.h"

/// The characters that end a component of a path: '/' on POSIX; '\\', '/'
/// and a drive's ':' on Windows and DOS.
#if defined(_WIN32) || defined(TARQUEL_DOS)
inline constexpr std::string_view ComponentSeparators = "\\/:";
#else
inline constexpr std::string_view ComponentSeparators = "/";
#endif

/// Whether a copy's file is named with plain characters only (Windows and
/// DOS, where a command interpreter may read the name), and whether names
/// are UTF-8, so that a character of several bytes becomes one '_'
/// (Windows; DOS names are in the code page, one byte a character).
#if defined(_WIN32) || defined(TARQUEL_DOS)
inline constexpr bool CopyNamesArePlain = true;
#else
inline constexpr bool CopyNamesArePlain = false;
#endif
#if defined(_WIN32)
inline constexpr bool CopyNamesAreUtf8 = true;
#else
inline constexpr bool CopyNamesAreUtf8 = false;
#endif

/// The last component of Path: what follows its last separator.
[[nodiscard]] constexpr std::string_view LastComponent(std::string_view Path) {
  const std::size_t Cut = Path.find_last_of(ComponentSeparators);
  return Cut == std::string_view::npos ? Path : Path.substr(Cut + 1);
}

/// Whether Name may name a copy: one component, not empty, "." or "..".
[[nodiscard]] constexpr bool IsCopyName(std::string_view Name) {
  return LastComponent(Name).size() == Name.size() &&
         (Name.size() > 2 || (!Name.empty() && (Name.front() != '.' || Name.back() != '.')));
}

/// The character a copy's file name holds for the character Ch of the
/// name it copies: Ch itself where CopyNamesArePlain is false; elsewhere
/// Ch when it is an ASCII letter, a digit, '.', '-' or '_', and '_' for
/// every other, so that a batch file editor and the command interpreter
/// read the name as a name, quoted or not, and it keeps its extension.
[[nodiscard]] constexpr char PlainCopyChar(char Ch) {
  const bool Plain = (Ch >= 'a' && Ch <= 'z') || (Ch >= 'A' && Ch <= 'Z') || (Ch >= '0' && Ch <= '9') || Ch == '.' ||
                     Ch == '-' || Ch == '_';
  return Plain || !CopyNamesArePlain ? Ch : '_';
}

/// Writes into Out the name the copy's file takes for Name, one
/// PlainCopyChar a character (where CopyNamesAreUtf8, a character of
/// several bytes gives one). Returns its length, or 0 when it does not fit.
[[nodiscard]] constexpr std::size_t PlainCopyName(std::string_view Name, std::span<char> Out) {
  std::size_t Used = 0;
  for (const char Byte : Name) {
    if (CopyNamesAreUtf8 && (static_cast<unsigned char>(Byte) & 0xC0U) == 0x80U) continue;
    if (Used == Out.size()) return 0;
    Out[Used++] = PlainCopyChar(Byte);
  }
  return Used;
}

/// Whether the temporary folder is judged before the copy's folder is made
/// in it (POSIX).
#if defined(_WIN32) || defined(TARQUEL_DOS)
inline constexpr bool CopyFolderIsJudged = false;
#else
inline constexpr bool CopyFolderIsJudged = true;
#endif

/// Whether an edit that is not saved because tarquel would reject it and
/// no answer came, because it is too large, or because its report cannot
/// be written, is kept and named rather than removed, as the edit of a file
/// changed meanwhile, or whose save failed, is (every side).
inline constexpr bool UnsavedEditsAreKept = true;

/// What ended a program whose copy KeepEditOnSignal kept, for its report.
#if defined(_WIN32)
inline constexpr std::string_view EndedByText = "ended by a console event";
#elif defined(TARQUEL_DOS)
inline constexpr std::string_view EndedByText = "ended by Ctrl-C";
#else
inline constexpr std::string_view EndedByText = "ended by a signal";
#endif

/// The most bytes of that report KeepEditOnSignal keeps.
#if defined(TARQUEL_DOS)
inline constexpr std::size_t KeptReportRoom = 256;
#else
inline constexpr std::size_t KeptReportRoom = 4096;
#endif

/// The error Create returns on POSIX when neither $TMPDIR nor /tmp is a
/// folder that only the runner or root may change: each folder on its way
/// owned by one of them and writable by nobody else, unless it is sticky,
/// and no symbolic link on the way. Path() is then the folder refused last.
inline constexpr int UnsafeFolderError = -3;

/// The copy: a new folder in the system's temporary folder (on POSIX
/// $TMPDIR when it is safe, else /tmp, mode 0700; on DOS %TEMP%, else %TMP%,
/// else the current folder) and in it one file. Only one exists at a time
/// in a program. While it exists, a signal or console event that ends the
/// program (on DOS a Ctrl-C or Ctrl-Break) removes the file and the folder
/// first, unless KeepEditOnSignal says that it holds an edit; the
/// destructor removes them too, unless Keep was called.
class PrivateCopy {
 public:
  PrivateCopy() = default;
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;
  ~PrivateCopy() { Remove(); }

  /// Creates the folder and in it the new, empty file Name (IsCopyName;
  /// named by PlainCopyChar), open for writing into Writing. Returns 0 or
  /// the error number; on a failure nothing is left.
  [[nodiscard]] int Create(std::string_view Name, SystemFile& Writing);

  /// Opens the copy to read it: on POSIX through the folder the run made,
  /// not by its path, and only when a regular file stands at its name (a
  /// symbolic link, a FIFO or a device gives NotRegularError, and is
  /// neither followed nor waited on). Returns 0 or the error number.
  [[nodiscard]] int OpenToRead(SystemFile& File) const;

  /// From now on a signal or console event that ends the program (on DOS a
  /// Ctrl-C or Ctrl-Break) keeps the copy when it no longer holds Original
  /// (which must outlive the copy) and writes Text to the standard error; a
  /// copy that holds Original is removed still. Text is copied, cut at
  /// KeptReportRoom bytes.
  void KeepEditOnSignal(std::string_view Original, std::string_view Text);

  /// The whole path of the file, NUL-terminated (UTF-8).
  [[nodiscard]] const char* Path() const { return FilePath.data(); }

  /// Removes the file and the folder, once.
  void Remove();

  /// Leaves the file and the folder for the user to take.
  void Keep();

 private:
#if defined(TARQUEL_DOS)
  std::array<char, 160> FilePath{};  // a DOS path has at most 67 bytes, the folder and the name 22 more
#else
  std::array<char, 4096> FilePath{};
#endif
  std::size_t FolderLength = 0;
  bool Made = false;
};

#endif  // TARQUEL_SYSTEM_PRIVATE_COPY_H
