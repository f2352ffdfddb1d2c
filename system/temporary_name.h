// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_TEMPORARY_NAME_H
#define TARQUEL_SYSTEM_TEMPORARY_NAME_H

// The name of the temporary file that a replacement writes, the same on
// every platform, and the one retry of the new names the layer makes
// (temporary files, the private copy's folder; the DOS side writes the
// same loop out, for its programs' sizes).

#include <array>
#include <cstddef>
#include <string_view>

/// The random bits that tell one temporary file from every other.
using TemporaryBits = std::array<unsigned char, 8>;

inline constexpr std::size_t TemporaryNameLength = 29;

/// ".tarquel-", Bits as 16 lower-case hexadecimal digits, ".tmp", in the
/// characters Char of the platform's names. It starts with a dot and ends in
/// ".tmp", so it is never taken for the file it replaces, and its 64 random
/// bits keep it apart from the files of every other run.
template <typename Char>
constexpr std::array<Char, TemporaryNameLength> TemporaryNameOf(const TemporaryBits& Bits) {
  constexpr std::string_view Head = ".tarquel-";
  constexpr std::string_view Tail = ".tmp";
  constexpr std::string_view Digits = "0123456789abcdef";
  static_assert(Head.size() + 2 * std::tuple_size_v<TemporaryBits> + Tail.size() == TemporaryNameLength);
  std::array<Char, TemporaryNameLength> Name{};
  std::size_t Used = 0;
  for (const char Ch : Head) Name[Used++] = static_cast<Char>(Ch);
  for (const unsigned char Byte : Bits) {
    Name[Used++] = static_cast<Char>(Digits[Byte >> 4U]);
    Name[Used++] = static_cast<Char>(Digits[Byte & 0xFU]);
  }
  for (const char Ch : Tail) Name[Used++] = static_cast<Char>(Ch);
  return Name;
}

/// How many names are tried before a folder counts as full of them.
inline constexpr int MaxTemporaryTries = 16;

/// Calls Make, which makes a file or folder under a new name of its own
/// choosing, until it returns anything but the error IsTaken says is a name
/// that is taken, at most Tries times. Returns what Make returned last.
template <typename MakeNew, typename TakenTest>
[[nodiscard]] int RetryWhileTaken(int Tries, MakeNew Make, TakenTest IsTaken) {
  int Error = Make();
  for (int Try = 1; Try < Tries && IsTaken(Error); ++Try) Error = Make();
  return Error;
}

/// Where the bits of the temporary names come from: Next fills Bits and
/// returns 0 or the error number. With no Next, the system's random source.
struct TemporaryBitsSource {
  int (*Next)(void* Context, TemporaryBits& Bits) = nullptr;
  void* Context = nullptr;
};

/// For tests, which need names that collide: the bits of every temporary
/// name from now on come from Source (an empty one restores the system's
/// random source). Returns the source before, to be put back.
TemporaryBitsSource SetTemporaryBitsSource(TemporaryBitsSource Source);

#endif  // TARQUEL_SYSTEM_TEMPORARY_NAME_H
