// Anti-aliased text for the generated pictures: FreeType renders DejaVu glyphs into coverage
// masks. Units: pixel sizes are the font's em height in picture pixels; positions are in the
// mask's pixel coordinates, x at the left end of the text and y on its baseline.
#pragma once

#include <string>
#include <string_view>

#include "canvas.h"

enum class FontFace { Sans, SansBold, Serif, SerifBold, Mono, MonoBold, Count };

struct TextStyle {
  FontFace face = FontFace::Sans;
  float size = 32;     // em height, pixels
  float tracking = 0;  // extra space after every letter, pixels
  float stretch = 1;   // horizontal scale of the letter shapes
  float slant = 0;     // horizontal shear of the letters (x += slant * height above the baseline)
};

constexpr const char* FontFolder = "/usr/share/fonts/truetype/dejavu";

class TextRenderer {
 public:
  TextRenderer() = default;
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;
  ~TextRenderer();

  // Starts FreeType and opens every face; false with `error` naming the file and the reason.
  bool Open(std::string& error);
  // Advance width of `text` in pixels. Text is ASCII; other bytes draw as the missing glyph.
  float MeasureText(const TextStyle& style, std::string_view text);
  // Unites the glyph coverage into `mask`; returns the x where the next letter would start.
  float DrawText(Mask& mask, const TextStyle& style, std::string_view text, float x, float baseline);
  // The same, centred on x.
  void DrawTextCentred(Mask& mask, const TextStyle& style, std::string_view text, float x, float baseline);

 private:
  struct State;
  float Layout(const TextStyle& style, std::string_view text, float x, float baseline, Mask* mask);
  State* state_ = nullptr;
};
