// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_PROCESS_H
#define TARQUEL_SYSTEM_PROCESS_H

/// Ends the process at once with Status, running no handler of the program's
/// own: whatever it wrote went to the system already, unbuffered.
[[noreturn]] void EndProgram(int Status);

#endif  // TARQUEL_SYSTEM_PROCESS_H
