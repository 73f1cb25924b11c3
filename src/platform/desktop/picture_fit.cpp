/*
 * Scales by the smaller of the two side ratios, so the picture fits both ways, then splits the
 * leftover space evenly.
 */
#include "platform/desktop/picture_fit.h"

#include <algorithm>
#include <cmath>

ScaledRect FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t areaWidth, int32_t areaHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return {};
  double scale = std::min(static_cast<double>(areaWidth) / pictureWidth,
                          static_cast<double>(areaHeight) / pictureHeight);
  ScaledRect rect;
  rect.width = std::clamp(static_cast<int32_t>(std::lround(pictureWidth * scale)), 1, areaWidth);
  // A 2000 x 10 picture in 50 x 50 has scale 0.025; its height 0.25 rounds to 0 and is raised to
  // 1.
  rect.height = std::clamp(static_cast<int32_t>(std::lround(pictureHeight * scale)), 1, areaHeight);
  rect.x = (areaWidth - rect.width) / 2;
  rect.y = (areaHeight - rect.height) / 2;
  return rect;
}
