// A small data set with every file the loading phase reads, written into a fresh
// directory: scenes through the engine's own writer, pictures as uniform 8 x 8 images in
// known colours, so rendered frames can be checked at chosen pixels.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct PictureColour {
  uint8_t r, g, b, a;
};

// Colours of the pictures that tests look for on screen.
constexpr PictureColour CreditsColour = {200, 120, 40, 255};
constexpr PictureColour LogoColour = {40, 160, 220, 255};
constexpr PictureColour TitleColour = {180, 180, 60, 255};
constexpr PictureColour DefaultColour = {90, 90, 90, 255};

// Key frames of every camera track in the data set.
constexpr int FixtureCameraKeys = 3;

// Writes the data set under `root` ("3ddata/", "texture/"); returns false with a message
// on standard error when a file could not be written.
bool WriteTimelineDataSet(const std::string& root);
