// Looks shared by several pictures.
#include <algorithm>

#include "pictures_internal.h"

// Derives alpha from colour and lays lettering over a halo; channels of 1.4, 0.2 and 0 give alpha
// 1.
void AlphaFromBrightness(Canvas& canvas) {
  for (size_t i = 0; i < canvas.colour.size(); ++i) {
    const Colour c = canvas.colour[i];
    canvas.alpha[i] = std::clamp(std::max({c.r, c.g, c.b}), 0.0f, 1.0f);
  }
}

void AddGlowingText(Canvas& canvas, const Mask& letters, Colour core, Colour glow, int glowRadius) {
  // Blurring a copy keeps the letters painted last sharp.
  Mask halo = letters;
  BlurMask(halo, glowRadius);
  ScaleMask(halo, 1.6f);
  AddMask(canvas, halo, glow);
  PaintMask(canvas, letters, core);
}
