/*
 * Creates both output folders along with missing parents; one that already exists counts as
 * success, and the first failure stops the loop.
 */
#include <system_error>

#include "datagen.h"

bool MakeDataFolders(const std::filesystem::path& out, std::string& error) {
  for (const char* folder : {SceneFolder, PictureFolder}) {
    std::error_code created;
    std::filesystem::create_directories(out / folder, created);
    if (created) {
      error = (out / folder).string() + ": cannot create the folder: " + created.message();
      return false;
    }
  }
  return true;
}
