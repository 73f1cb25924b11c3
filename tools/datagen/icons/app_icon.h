// The program's desktop icon: the group's logo mark (broken rings of light around a
// four-pointed star, as in the logo picture) on a dark rounded tile, drawn for each size of
// the hicolor icon theme rather than scaled, so that small sizes keep crisp strokes.
#pragma once

#include <array>
#include <filesystem>

#include "common/canvas.h"

// Square sizes in pixels that the desktop's icon theme gets.
constexpr std::array<int, 4> AppIconSizes = {48, 64, 128, 256};

Canvas MakeAppIcon(int side);

// Writes out/hicolor/NxN/apps/vantrelline.png for every size; a process exit code (0 on
// success; a failure names the file and the reason on stderr).
int GenerateAppIcons(const std::filesystem::path& out);
