#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/program.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv, argv + argc);
  ProgramSettings settings;
  settings.inputDescriptor = STDIN_FILENO;
  settings.progress = isatty(STDERR_FILENO) == 1;
  return RunProgram(args, std::cin, std::cout, std::cerr, settings);
}
