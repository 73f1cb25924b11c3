// Data file names. The player's names use "\" as separator (data sets made on Windows);
// they are turned into "/" here. A name that does not exist exactly is looked up
// ignoring letter case, one path component at a time. Names stay relative to the
// working directory.
#pragma once

#include <string>

// The path to open for a data-file name: separators converted, and, where the exact
// path does not exist, the first case-insensitive match of each component. When nothing
// matches, the converted name itself (so the open fails with "file not found").
std::string ResolveDataPath(const std::string& name);

// The name with its "\" separators turned into "/", nothing else: the path to write to.
std::string ConvertDataSeparators(const std::string& name);
