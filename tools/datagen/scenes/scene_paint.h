// Procedural pictures for scene materials: noise that tiles (for textures that repeat across
// a surface) and helpers to finish and write a material picture.
//
// Units: noise coordinates in lattice cells; `period` is the number of cells after which the
// noise repeats exactly, so a picture sampled over one period tiles without a seam.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/canvas.h"

// Smooth value noise, 0..1, repeating every `period` cells in x and y.
float TileNoise(float x, float y, int period, uint32_t seed);
// Fractal sum of TileNoise (each octave twice the frequency, half the weight), 0..1.
float TileFractal(float x, float y, int period, int octaves, uint32_t seed);

Colour Rgb(int r, int g, int b);  // from 0..255 components

// Gives fully transparent pixels the colour of their nearest covered neighbours, so that
// filtering and mipmaps do not pull a dark fringe into the edge of a cut-out.
void BleedTransparentColour(Canvas& canvas);

// A small white picture for materials that draw without texturing.
bool WritePlainPicture(const std::filesystem::path& out, const std::string& name, std::string& error);

// Writes the picture as out/texture/<name>: JPEG for ".jpg", 32-bit TGA for ".tga".
bool WriteMaterialPicture(const Canvas& canvas, const std::filesystem::path& out, const std::string& name,
                          std::string& error);
