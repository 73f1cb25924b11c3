/*
 * Maps a data-file name onto a path that exists on a case-sensitive file system. Separators are
 * converted first, and an exact hit ends the work there. Otherwise the path is rebuilt from the
 * left, and a folder is listed only where a component has no exact match.
 */
#include "base/file_names.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

bool PathExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The entry of `folder` whose name equals `component` ignoring ASCII case, if any.
bool FindEntryIgnoringCase(const std::string& folder, const std::string& component, std::string& found) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool matched = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, component.c_str()) == 0) {
      found = entry->d_name;
      matched = true;
      break;
    }
  }
  ::closedir(dir);
  return matched;
}

}  // namespace

std::string ConvertDataSeparators(const std::string& name) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string ResolveDataPath(const std::string& name) {
  const std::string path = ConvertDataSeparators(name);
  if (path.empty() || PathExists(path)) return path;

  // Walk the components, keeping each that exists and matching the others by case.
  std::string resolved;
  size_t start = 0;
  if (path[0] == '/') {
    resolved = "/";
    start = 1;
  }
  // With "data/tex.bmp" on disk, "Data\Tex.BMP" fails as a whole; "Data" matches "data", then
  // "data/Tex.BMP" is missing and "tex.bmp" is found inside "data".
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    start = end + 1;
    // Doubled and trailing slashes give empty components, which add nothing to the path.
    if (component.empty()) continue;
    std::string candidate = resolved.empty() || resolved == "/" ? resolved + component : resolved + "/" + component;
    if (!PathExists(candidate)) {
      const std::string folder = resolved.empty() ? "." : resolved;
      std::string match;
      // One unmatched component gives up the whole walk, so the caller gets the converted name and
      // not a half-corrected one.
      if (!FindEntryIgnoringCase(folder, component, match)) return path;
      candidate = resolved.empty() || resolved == "/" ? resolved + match : resolved + "/" + match;
    }
    resolved = candidate;
  }
  return resolved;
}
