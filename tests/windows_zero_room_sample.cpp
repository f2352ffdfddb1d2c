// SPDX-License-Identifier: MIT
// A program with a 128 KiB zero-filled block, built with -fdata-sections and
// without resources: the Windows programs' check must refuse it.
#include <cstdio>

namespace {
char Block[131072];
}

int main(int argc, char** argv) {
  Block[static_cast<unsigned>(argc) * 4099U % sizeof Block] = argv[0][0];
  std::printf("%d\n", Block[4099]);
  return 0;
}
