// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_WINDOWS_HANDLE_H
#define TARQUEL_SYSTEM_WINDOWS_HANDLE_H

#include <windows.h>

#include "system/file.h"

/// The Windows handle that Handle holds.
inline HANDLE Win(NativeHandle Handle) {
  return reinterpret_cast<HANDLE>(Handle);  // NOLINT(performance-no-int-to-ptr)
}

#endif  // TARQUEL_SYSTEM_WINDOWS_HANDLE_H
