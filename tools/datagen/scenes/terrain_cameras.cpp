// The landscape's five camera flights, and the low corridors under them that plants keep clear of.
#include <algorithm>
#include <cmath>
#include <utility>

#include "scene_paint.h"
#include "terrain_parts.h"

namespace {

// Keys every KeyStep frames from 0 to TerrainFlightFrames; path(f) gives eye and target at frame f.
constexpr int KeyStep = 90;

template <typename Path>
std::vector<CameraKey> Flight(Path path) {
  std::vector<CameraKey> keys;
  for (int frame = 0; frame <= TerrainFlightFrames; frame += KeyStep) {
    const auto [eye, target] = path(static_cast<float>(frame) / TerrainFlightFrames);
    keys.push_back({frame, eye, target});
  }
  if (keys.back().frame != TerrainFlightFrames) {
    const auto [eye, target] = path(1.0f);
    keys.push_back({TerrainFlightFrames, eye, target});
  }
  return keys;
}

}  // namespace

std::array<std::vector<CameraKey>, 5> PlanFlights(const TerrainShape& shape) {
  auto above = [&](float x, float y, float height) {
    return Vec3{x, y, std::max(shape.SurfaceHeight(x, y), WaterLevel) + height};
  };
  std::array<std::vector<CameraKey>, 5> flights;
  // 1: low over the water, up the valley, looking ahead along it.
  flights[0] = Flight([&](float s) {
    const float y = -880 + 1700 * s;
    const Vec3 eye{shape.ValleyCentre(y), y, 26};
    const float ahead = y + 260;
    return std::pair{eye, Vec3{shape.ValleyCentre(ahead), ahead, 14}};
  });
  // 2: along the ridge top, looking down across the valley.
  flights[1] = Flight([&](float s) {
    const float y = 900 - 1750 * s;
    const float x = shape.RidgeCentre(y) - 60;
    const Vec3 eye = above(x, y, 70);
    return std::pair{eye, Vec3{shape.ValleyCentre(y - 250), y - 250, 0}};
  });
  // 3: a high sweep round the valley, looking into its middle.
  flights[2] = Flight([&](float s) {
    const float a = -1.9f + 2.4f * s;
    const Vec3 eye{1050 * std::cos(a), 1050 * std::sin(a), 620 - 120 * s};
    return std::pair{eye, Vec3{-120 + 150 * std::cos(a * 2), 60, 20}};
  });
  // 4: alongside the first balloon, then past it, keeping it in view.
  flights[3] = Flight([&](float s) {
    const int frame = static_cast<int>(s * TerrainFlightFrames);
    const Vec3 balloon = BalloonPosition(Balloons[0], frame) + Vec3{0, 0, 40};
    const float a = 3.6f - 2.6f * s;
    const float r = 190 - 60 * s;
    const Vec3 eye = balloon + Vec3{r * std::cos(a), r * std::sin(a), 30 - 60 * s};
    return std::pair{eye, balloon};
  });
  // 5: a low pass through the groves on the west slopes, rising out at the end.
  flights[4] = Flight([&](float s) {
    const float y = -760 + 1500 * s;
    const float x = -560 + 140 * std::sin(s * 4.0f);
    const Vec3 eye = above(x, y, 32 + 80 * SmoothStep(0.75f, 1.0f, s));
    const float ay = y + 220, ax = -560 + 140 * std::sin((s + 0.15f) * 4.0f);
    return std::pair{eye, above(ax, ay, 16)};
  });
  return flights;
}

std::vector<std::pair<Vec3, float>> LowCorridors(const TerrainShape& shape,
                                                 const std::array<std::vector<CameraKey>, 5>& flights) {
  constexpr float TreeReach = 130.0f;  // tallest tree and a margin
  constexpr float HalfWidth = 55.0f;
  std::vector<std::pair<Vec3, float>> corridor;
  for (const auto& flight : flights)
    for (int frame = 0; frame <= TerrainFlightFrames; frame += 4) {
      const Vec3 eye = EvaluateTrack(flight, static_cast<float>(frame), true);
      if (eye.z - shape.SurfaceHeight(eye.x, eye.y) < TreeReach) corridor.push_back({eye, HalfWidth});
    }
  return corridor;
}
