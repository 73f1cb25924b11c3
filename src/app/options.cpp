// Placeholder until the command line is written.
#include "app/options.h"

bool ParseOptions(const std::vector<std::string>&, ProgramOptions&, std::string&) { return true; }
std::string UsageText() { return {}; }
bool IsOfflineRun(const ProgramOptions&) { return false; }
