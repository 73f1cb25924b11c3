// What the player draws besides the show: the picture it keeps while paused, and the
// status line. Both work on the chosen-size picture and leave the render state as they
// found it (render/render.h's RenderState), so the show's frames never see them.
//
// Units: pixels of the chosen-size picture, origin bottom left as GL counts.
#pragma once

#include <cstdint>
#include <string>

// The frame just drawn, before it is presented (from the framebuffer it was drawn into).
void KeepDrawnFrame(int32_t width, int32_t height);
// Draws the kept picture over the whole picture (pixel for pixel).
void DrawKeptFrame(int32_t width, int32_t height);

// One line of text at the top left, light on a dark band.
void DrawStatusLine(const std::string& text, int32_t width, int32_t height);
