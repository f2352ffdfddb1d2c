// SPDX-License-Identifier: MIT
#include "system/edit_lock.h"

#include "system/dos/dos_call.h"
#include "system/dos/names.h"

// DOS runs one program at a time: while TQEDIT runs, no other can edit.
int LockForEditing(const char* /*Path*/, SystemFile& /*Held*/) { return 0; }

// Never returned: nothing holds the lock.
int LockTakenError() { return -1; }

// DOS keeps a file's time of last write to two seconds, and no status
// change time: the callers compare the bytes too.
int StampOf(const char* Path, FileStamp& Stamp) {
  Stamp = {};
  DosRegisters Open{.AX = 0x3D00, .DX = Offset(Path)};
  if (const int Error = CallDos(Open); Error != 0) {
    if (Error == DosFileNotFound || Error == 3) return 0;
    // A folder does not open; it is there all the same, and reading it says
    // what it is.
    if (!IsDirectoryName(Path)) return Error;
    Stamp.Exists = true;
    return IdentityOfName(Path, Stamp.Identity);
  }
  SystemFile File(Open.AX);
  FileStatus Facts;
  if (const int Error = QueryFile(File.Get(), Facts); Error != 0) return Error;
  DosRegisters Written{.AX = 0x5700, .BX = Open.AX};
  if (Facts.Kind == FileKind::Regular) {
    if (const int Error = CallDos(Written); Error != 0) return Error;
  }
  if (const int Error = IdentityOfName(Path, Stamp.Identity); Error != 0) return Error;
  Stamp.Exists = true;
  Stamp.Size = Facts.Size;
  Stamp.Modified = (std::int64_t{Written.DX} << 16U) | Written.CX;
  return File.Close();
}

// OpenForReading refuses here what is no disk file.
int OpenEventFile(const char* Path, SystemFile& File) { return OpenForReading(Path, File); }
