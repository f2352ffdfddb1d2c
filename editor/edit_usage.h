// SPDX-License-Identifier: MIT
#ifndef TARQUEL_EDITOR_EDIT_USAGE_H
#define TARQUEL_EDITOR_EDIT_USAGE_H

// The parts of tarquel-edit's help that every platform's has, as literals,
// so that edit_colour.cpp and edit_colour_dos.cpp each make the whole help
// one text: the one with --color, the other without.

#define TARQUEL_EDIT_USAGE_START                                                     \
  "Usage: tarquel-edit [-n] [-ePREFIX | FILE]\n"                                     \
  "Edits the Tarquel event file FILE, or the one tarquel -ePREFIX reads (PREFIX\n"   \
  "upper-cased, then .cfg; with neither, qarl.cfg), in a private copy with the\n"    \
  "user's editor. A changed copy is checked as tarquel-check checks a file; one\n"   \
  "that tarquel would reject is not saved (at a terminal it can be edited again).\n" \
  "Otherwise it replaces the event file, which tarquel then compiles.\n"             \
  "Exits with 0 when nothing changed or the edit was saved, 1 when tarquel would\n"  \
  "reject the edit, 2 on other trouble; after a compile, with tarquel's status.\n"   \
  "\n"                                                                               \
  "  -n, --no-compile  save the edit without compiling it\n"

#define TARQUEL_EDIT_USAGE_END                    \
  "  -h, --help        show this help and exit\n" \
  "      --version     show the version and exit\n"

#endif  // TARQUEL_EDITOR_EDIT_USAGE_H
