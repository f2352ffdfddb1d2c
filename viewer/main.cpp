#include <unistd.h>

#include <span>

#include "viewer/show.h"

int main(int argc, char** argv) {
  const std::span<const char* const> Arguments(argv + 1, static_cast<std::size_t>(argc - 1));
  return RunShow(Arguments, STDOUT_FILENO, STDERR_FILENO);
}
