// SPDX-License-Identifier: MIT
#include "text/visible.h"

std::string_view ShowControlBytes(std::string_view Text, std::span<char> Out) {
  constexpr std::string_view Hex = "0123456789ABCDEF";
  std::size_t Used = 0;
  for (const char Ch : Text) {
    const auto Byte = static_cast<unsigned char>(Ch);
    if (Byte >= 0x20 && Byte != 0x7F) {
      Out[Used++] = Ch;
      continue;
    }
    Out[Used++] = '\\';
    if (Ch == '\n' || Ch == '\r' || Ch == '\t') {
      Out[Used++] = Ch == '\n' ? 'n' : Ch == '\r' ? 'r' : 't';
    } else {
      Out[Used++] = 'x';
      Out[Used++] = Hex[Byte >> 4U];
      Out[Used++] = Hex[Byte & 0xFU];
    }
  }
  return {Out.data(), Used};
}
