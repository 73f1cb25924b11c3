// The three parts of the data-set generator. Each writes its files under `out`
// ("3ddata/", "texture/", "music.mp3"), byte-identical on every run, and returns a
// process exit code (0 on success; a failure names the file and the reason on stderr).
#pragma once

#include <filesystem>
#include <string>

#include "segments/data_set.h"

int GenerateScenes(const std::filesystem::path& out);    // scenes/: every .3dv and its material textures
int GeneratePictures(const std::filesystem::path& out);  // pictures/: the 2D pictures of the loading list
int GenerateMusic(const std::filesystem::path& out);     // music/: "music.mp3"

// Creates out/3ddata and out/texture (and out itself) if they are missing; each part calls it
// once before writing. False with `error` naming the folder and the reason.
bool MakeDataFolders(const std::filesystem::path& out, std::string& error);
