// The three scene families of the data set. Each writes its .3dv files under out/3ddata/ and
// the pictures its materials name under out/texture/; false with `error` naming the file
// and the reason.
#pragma once

#include <filesystem>
#include <string>

bool GenerateTerrainScenes(const std::filesystem::path& out, std::string& error);
bool GenerateLabScenes(const std::filesystem::path& out, std::string& error);
bool GenerateGreetsScene(const std::filesystem::path& out, std::string& error);
