/*
 * Turns text into mask coverage through FreeType. Open loads the faces into State, and measuring
 * and drawing then share one walk over the letters in Layout, which moves a pen rightwards and
 * touches pixels only when given a mask. Before Open there is no face, so Layout hands back the x
 * it was given.
 */
#include "text_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace {

// The order must follow FontFace, because Layout picks a face by its enum value; the assertion
// below checks only the count.
constexpr const char* FaceFiles[] = {"DejaVuSans.ttf",  "DejaVuSans-Bold.ttf",  "DejaVuSerif.ttf",
                                     "DejaVuSerif-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"};
static_assert(std::size(FaceFiles) == static_cast<size_t>(FontFace::Count));

constexpr float FixedOne = 64.0f;  // FreeType's 26.6 fixed point

// FT_Error_String returns null when FreeType was built without its message table, so the number is
// the fallback.
std::string FreeTypeMessage(FT_Error code) {
  const char* text = FT_Error_String(code);
  return text ? text : "FreeType error " + std::to_string(code);
}

}  // namespace

struct TextRenderer::State {
  FT_Library library = nullptr;
  FT_Face faces[static_cast<size_t>(FontFace::Count)] = {};
};

TextRenderer::~TextRenderer() {
  if (!state_) return;
  // Faces go before the library, since FT_Done_FreeType frees the faces it still owns and would
  // leave these pointers dangling.
  for (FT_Face face : state_->faces)
    if (face) FT_Done_Face(face);
  if (state_->library) FT_Done_FreeType(state_->library);
  delete state_;
}

bool TextRenderer::Open(std::string& error) {
  if (state_) return true;
  state_ = new State;
  if (const FT_Error code = FT_Init_FreeType(&state_->library)) {
    error = "FreeType: cannot start: " + FreeTypeMessage(code);
    return false;
  }
  for (size_t i = 0; i < std::size(FaceFiles); ++i) {
    const std::string file = std::string(FontFolder) + "/" + FaceFiles[i];
    if (const FT_Error code = FT_New_Face(state_->library, file.c_str(), 0, &state_->faces[i])) {
      state_->faces[i] = nullptr;
      error = file + ": cannot open the font (" + FreeTypeMessage(code) +
              "); install the package fonts-dejavu-core";
      return false;
    }
  }
  return true;
}

float TextRenderer::MeasureText(const TextStyle& style, std::string_view text) {
  return Layout(style, text, 0, 0, nullptr);
}

float TextRenderer::DrawText(Mask& mask, const TextStyle& style, std::string_view text, float x, float baseline) {
  return Layout(style, text, x, baseline, &mask);
}

void TextRenderer::DrawTextCentred(Mask& mask, const TextStyle& style, std::string_view text, float x,
                                   float baseline) {
  Layout(style, text, x - MeasureText(style, text) * 0.5f, baseline, &mask);
}

float TextRenderer::Layout(const TextStyle& style, std::string_view text, float x, float baseline, Mask* mask) {
  FT_Face face = state_ ? state_->faces[static_cast<size_t>(style.face)] : nullptr;
  if (!face) return x;
  // At 72 dpi a point is one pixel, so size 32 becomes 2048 and gives a 32-pixel em.
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(style.size * FixedOne)), 72, 72);
  // In 16.16 fixed point: a slant of 0.2 moves a point 10 pixels above the baseline 2 pixels
  // right.
  FT_Matrix shape{static_cast<FT_Fixed>(std::lround(style.stretch * 65536.0f)),
                  static_cast<FT_Fixed>(std::lround(style.slant * 65536.0f)), 0, 0x10000};
  FT_UInt previous = 0;
  for (const char letter : text) {
    const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(letter));
    if (previous && glyph && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      // The face's transform already stretches the advance but not the kerning, hence the explicit
      // factor below.
      if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNFITTED, &kern) == 0)
        x += kern.x / FixedOne * style.stretch;
    }
    previous = glyph;
    // The fractional part of the pen position goes into the outline, so spacing is exact.
    const float whole = std::floor(x);
    // With x = 10.25, whole is 10 and the outline shifts by 16/64; floor keeps the fraction
    // positive for negative x too.
    FT_Vector offset{static_cast<FT_Pos>(std::lround((x - whole) * FixedOne)), 0};
    FT_Set_Transform(face, &shape, &offset);
    if (FT_Load_Glyph(face, glyph, mask ? FT_LOAD_RENDER | FT_LOAD_NO_HINTING : FT_LOAD_NO_HINTING) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    if (mask) {
      const FT_Bitmap& bitmap = slot->bitmap;
      const int left = static_cast<int>(whole) + slot->bitmap_left;
      // bitmap_top counts upwards from the baseline while mask rows run downwards, so it is
      // subtracted.
      const int top = static_cast<int>(std::lround(baseline)) - slot->bitmap_top;
      for (unsigned row = 0; row < bitmap.rows; ++row)
        for (unsigned column = 0; column < bitmap.width; ++column) {
          const int px = left + static_cast<int>(column), py = top + static_cast<int>(row);
          if (px < 0 || py < 0 || px >= mask->width || py >= mask->height) continue;
          const float coverage = bitmap.buffer[row * bitmap.pitch + column] / 255.0f;
          mask->At(px, py) = std::max(mask->At(px, py), coverage);
        }
    }
    x += slot->advance.x / FixedOne + style.tracking;
  }
  FT_Set_Transform(face, nullptr, nullptr);
  return x;
}
