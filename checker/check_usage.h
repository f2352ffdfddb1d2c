// SPDX-License-Identifier: MIT
#ifndef TARQUEL_CHECKER_CHECK_USAGE_H
#define TARQUEL_CHECKER_CHECK_USAGE_H

// The parts of tarquel-check's help that every platform's has, as literals,
// so that report_run.cpp and report_run_dos.cpp each make the whole help one
// text: the one with the report options, the other without.

#define TARQUEL_CHECK_USAGE_START                                                   \
  "Usage: tarquel-check [--fix|--diff] [-ePREFIX]... [FILE]...\n"                   \
  "Reads each Tarquel event file FILE (such as qarl.cfg) as tarquel does and\n"     \
  "reports every fault and trap in it at once, one per line, as\n"                  \
  "FILE:LINE:COLUMN: error|warning|note: TEXT, then a count for each file.\n"       \
  "-ePREFIX checks the file that tarquel -ePREFIX compiles (PREFIX upper-cased,\n"  \
  "then .cfg); with no FILE and no -e, qarl.cfg, as tarquel with no argument.\n"    \
  "Exits with 0 when tarquel would compile every FILE, 1 when it would reject\n"    \
  "one, and 2 when a FILE cannot be read. Without --fix the files are only read.\n" \
  "\n"                                                                              \
  "      --fix      rewrite each FILE with every fix that has one meaning, tell\n"  \
  "                 each, then check the fixed file\n"                              \
  "      --diff     print those fixes as a unified diff that patch applies, and\n"  \
  "                 write nothing; the notes go to standard error\n"

#define TARQUEL_CHECK_USAGE_END                \
  "  -h, --help     show this help and exit\n" \
  "      --version  show the version and exit\n"

#endif  // TARQUEL_CHECKER_CHECK_USAGE_H
