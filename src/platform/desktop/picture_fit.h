// The scaled picture of a window or screen of another size than the chosen one.
#pragma once

#include <cstdint>

struct ScaledRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};
// The largest rectangle of the picture's aspect inside an area, centred (pixels; x, y of
// its lower-left corner); empty when a size is not positive.
ScaledRect FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t areaWidth, int32_t areaHeight);
