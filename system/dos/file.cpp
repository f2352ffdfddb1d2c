// SPDX-License-Identifier: MIT
#include "system/file.h"

#include <algorithm>
#include <array>

#include "system/dos/dos_call.h"
#include "system/dos/names.h"
#include "system/dos/pager.h"
#include "system/error_text.h"

namespace {

std::uint16_t Dos16(NativeHandle Handle) { return static_cast<std::uint16_t>(Handle); }

// An open file's identity is learned from its name when it is opened: DOS
// cannot name the file behind a handle. A program's handle table holds 20
// handles unless it asks for more (int 21h 67h), which these programs do
// not; handles above the table have no identity.
constexpr std::size_t KnownHandles = 20;
std::array<FileIdentity, KnownHandles> HandleIdentity;

// What the writes to handles 1 and 2 go through, when set.
ConsoleWriter ConsoleWrite = nullptr;

// A layer-own number beside DOS's codes, which have none for a directory.
constexpr int DirectoryNumber = 336;
constexpr std::string_view DirectoryReason = "An operation is not supported on a directory";

struct DosReason {
  int Code;
  std::string_view Text;  // cppcheck-suppress unusedStructMember
};

// DOS's extended error texts for the codes a file operation can give.
constexpr std::array<DosReason, 35> Reasons{{
    {1, "Invalid function"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid handle"},
    {7, "Memory control blocks destroyed"},
    {8, "Insufficient memory"},
    {9, "Invalid memory block address"},
    {10, "Invalid environment"},
    {11, "Invalid format"},
    {12, "Invalid access code"},
    {13, "Invalid data"},
    {15, "Invalid drive"},
    {16, "Attempt to remove the current directory"},
    {17, "Not the same device"},
    {18, "No more files"},
    {19, "Disk write-protected"},
    {20, "Unknown unit"},
    {21, "Drive not ready"},
    {22, "Unknown command"},
    {23, "Data error (CRC)"},
    {24, "Bad request structure length"},
    {25, "Seek error"},
    {26, "Unknown media type"},
    {27, "Sector not found"},
    {28, "Printer out of paper"},
    {29, "Write fault"},
    {30, "Read fault"},
    {31, "General failure"},
    {32, "Sharing violation"},
    {33, "Lock violation"},
    {34, "Invalid disk change"},
    {80, "File exists"},
    {82, "Cannot make directory entry"},
}};

}  // namespace

NativeHandle StandardOutput() { return 1; }
NativeHandle StandardError() { return 2; }

int CloseHandleOf(NativeHandle Handle) {
  DosRegisters R{.AX = 0x3E00, .BX = Dos16(Handle)};
  return CallDos(R);
}

int WriteUnpaged(std::uint16_t Handle, const char* Bytes, std::size_t Size) {
  // A write of no bytes would cut the file at its position.
  if (Size == 0) return 0;
  if (Size > 0xFFFFU) return ShortWriteError;
  DosRegisters R{.AX = 0x4000, .BX = Handle, .CX = static_cast<std::uint16_t>(Size), .DX = Offset(Bytes)};
  if (const int Error = CallDos(R); Error != 0) return Error;
  return R.AX == Size ? 0 : ShortWriteError;
}

void WriteConsoleThrough(ConsoleWriter Writer) { ConsoleWrite = Writer; }

int WriteBytes(NativeHandle Handle, const void* Bytes, std::size_t Size) {
  const bool Through = ConsoleWrite != nullptr && (Handle == StandardOutput() || Handle == StandardError());
  return (Through ? ConsoleWrite : WriteUnpaged)(Dos16(Handle), static_cast<const char*>(Bytes), Size);
}

int ReadBytes(NativeHandle Handle, std::span<char> Room, std::size_t& Got) {
  const auto Asked = static_cast<std::uint16_t>(Room.size() > 0xFFF0U ? 0xFFF0U : Room.size());
  DosRegisters R{.AX = 0x3F00, .BX = Dos16(Handle), .CX = Asked, .DX = Offset(Room.data())};
  if (const int Error = CallDos(R); Error != 0) return Error;
  Got = R.AX;
  return 0;
}

int DirectoryError() { return DirectoryNumber; }

int OpenForReading(const char* Path, SystemFile& File, FileStatus* Status) {
  DosRegisters Open{.AX = 0x3D00, .DX = Offset(Path)};
  if (const int Error = CallDos(Open); Error != 0) {
    // DOS refuses a directory as it refuses a file it may not open.
    return IsDirectoryName(Path) ? DirectoryNumber : Error;
  }
  SystemFile Opened(Open.AX);
  FileStatus Facts;
  if (const int Error = QueryFile(Opened.Get(), Facts); Error != 0) return Error;
  // NUL, CON, AUX and the other devices open as files do.
  if (Facts.Kind != FileKind::Regular) return DosAccessDenied;
  if (const int Error = IdentityOfName(Path, Facts.Identity); Error != 0) return Error;
  if (Open.AX < KnownHandles) HandleIdentity[Open.AX] = Facts.Identity;
  if (Status != nullptr) *Status = Facts;
  File = std::move(Opened);
  return 0;
}

int QueryFile(NativeHandle Handle, FileStatus& Status) {
  DosRegisters Info{.AX = 0x4400, .BX = Dos16(Handle)};
  if (const int Error = CallDos(Info); Error != 0) return Error;
  Status = FileStatus{};
  if ((Info.DX & 0x80U) != 0) return 0;
  Status.Kind = FileKind::Regular;
  if (Dos16(Handle) < KnownHandles) Status.Identity = HandleIdentity[Dos16(Handle)];
  // The size from a seek to the end, then back to where the file stood.
  DosRegisters Here{.AX = 0x4201, .BX = Dos16(Handle)};
  if (const int Error = CallDos(Here); Error != 0) return Error;
  DosRegisters End{.AX = 0x4202, .BX = Dos16(Handle)};
  if (const int Error = CallDos(End); Error != 0) return Error;
  Status.Size = (std::uint32_t{End.DX} << 16U) | End.AX;
  DosRegisters Back{.AX = 0x4200, .BX = Dos16(Handle), .CX = Here.DX, .DX = Here.AX};
  return CallDos(Back);
}

std::string_view ErrorReason(int ErrorNumber, std::span<char> Room) {
  if (ErrorNumber == ShortWriteError) return "short write";
  if (ErrorNumber == DirectoryNumber) return DirectoryReason;
  if (ErrorNumber == BreakError) return "Interrupted by Ctrl-C or Ctrl-Break";
  if (ErrorNumber >= UnsafeArgumentError + 0x100 && ErrorNumber < UnsafeArgumentError + 0x300)
    return "COMMAND.COM would read an argument as more than text";
  if (ErrorNumber == BlankArgumentError) return "A DOS command line cannot pass an argument with a blank in it";
  if (ErrorNumber == LongCommandError) return "The command line is longer than DOS passes (126 bytes)";
  const auto* Known = std::find_if(Reasons.begin(), Reasons.end(),
                                   [ErrorNumber](const DosReason& Reason) { return Reason.Code == ErrorNumber; });
  if (Known != Reasons.end()) return Known->Text;
  return UnknownErrorReason(ErrorNumber, Room);
}

// DOS finds a name whatever its case: no name is near another.
int FindOtherCase(const char* /*Directory*/, std::string_view /*Name*/, std::span<char> /*Smallest*/,
                  OtherCase& Found) {
  Found = {};
  return 0;
}
