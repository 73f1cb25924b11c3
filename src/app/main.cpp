// Program entry: parse the command line, then run the presentation.
#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ProgramOptions options;
  std::string error;
  if (!ParseOptions(args, options, error)) {
    std::fprintf(stderr, "vantrelline: %s\n", error.c_str());
    return ExitBadOption;
  }
  return RunProgram(options);
}
