#include <unistd.h>

#include <span>

#include "app/run.h"

int main(int argc, char** argv) {
  const std::span<const char* const> Arguments(argv + 1, static_cast<std::size_t>(argc - 1));
  return RunTarquel(Arguments, STDOUT_FILENO, STDERR_FILENO);
}
