// SPDX-License-Identifier: MIT
// Holding back the console events that would end the process while a
// replacement runs.
#include <windows.h>

#include <atomic>

#include "system/replace_side.h"

namespace {

// The handler runs on a thread of its own and takes Busy, which the
// replacement holds until the temporary file is gone or the swap is done.
// Then the handler ends the process.
SRWLOCK Busy = SRWLOCK_INIT;
std::atomic<bool> EventArrived = false;

BOOL WINAPI OnConsoleEvent(DWORD /*Event*/) {
  EventArrived = true;
  ::AcquireSRWLockExclusive(&Busy);
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

TerminationsHeld::TerminationsHeld() {
  static bool Installed = false;
  if (!Installed) {
    if (::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) == 0) {
      Error = static_cast<int>(::GetLastError());
      return;
    }
    Installed = true;
  }
  ::AcquireSRWLockExclusive(&Busy);
  State.Held = true;
}

TerminationsHeld::~TerminationsHeld() {
  if (!State.Held) return;
  ::ReleaseSRWLockExclusive(&Busy);
  // The handler ends the process now; nothing more may happen here.
  if (EventArrived) ::Sleep(INFINITE);
}

bool TerminationsHeld::Arrived() const { return EventArrived; }
