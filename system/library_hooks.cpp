// SPDX-License-Identifier: MIT
// The standard library's hooks for a failed check of its own (an index out
// of range, say), for the programs, which are built without exceptions.
// The library would throw from them, which brings its whole exception
// machinery into every program and dozens of symbols for the loader to bind
// at each start. Nothing in the programs can reach them, so one that is
// reached ends the process at once.

namespace std {

[[noreturn]] void __throw_out_of_range_fmt(const char* /*Format*/, ...) { __builtin_trap(); }  // NOLINT

}  // namespace std
