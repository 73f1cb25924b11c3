// The laboratory's camera flights: four for the ventilator segment and one for the smoke.
#include <cmath>
#include <span>
#include <utility>

#include "lab_parts.h"

namespace {

template <typename Path>
std::vector<CameraKey> Flight(int lastFrame, int step, Path path) {
  std::vector<CameraKey> keys;
  for (int frame = 0; frame < lastFrame; frame += step) {
    const auto [eye, target] = path(static_cast<float>(frame) / lastFrame);
    keys.push_back({frame, eye, target});
  }
  const auto [eye, target] = path(1.0f);
  keys.push_back({lastFrame, eye, target});
  return keys;
}

// A path through eye and target positions at given fractions of a flight, eased in and out
// between them.
struct Waypoint {
  float s;
  Vec3 eye, target;
};
std::pair<Vec3, Vec3> Through(std::span<const Waypoint> path, float s) {
  size_t i = 0;
  while (i + 2 < path.size() && s > path[i + 1].s) ++i;
  const float t = SmoothStep(path[i].s, path[i + 1].s, s);
  return {Lerp(path[i].eye, path[i + 1].eye, t), Lerp(path[i].target, path[i + 1].target, t)};
}
}  // namespace

std::array<LabFlight, 4> PlanLabFlights() {
  constexpr int Step = 49;
  std::array<LabFlight, 4> flights;
  // 1: a close pass along the tubes, rising with the bubbles.
  flights[0] = {0.9f, Flight(LabFlightFrames, Step, [](float s) {
                  const float y = -1400 + 500 * s, z = 60 + 250 * s;
                  return std::pair{Vec3{40, y, z}, Vec3{TubeX + 20, y + 150, z + 10}};
                })};
  // 2: round the ventilator at a distance, the fan overhead against the light well and its
  // shadow turning on the floor, with the tubes, the benches and the back wall behind.
  flights[1] = {1.15f, Flight(LabFlightFrames, Step, [](float s) {
                  const float a = 1.45f + 3.2f * s, radius = 400;
                  const Vec3 eye{radius * std::cos(a), VentilatorAxisY + radius * std::sin(a), 175 + 20 * std::sin(5 * s)};
                  return std::pair{eye, Vec3{0, VentilatorAxisY, 205}};
                })};
  // 3: high in the corners, wide views of the whole room.
  static constexpr std::array<Waypoint, 3> Corners = {{
      {0.0f, {-450, 380, 385}, {0, -900, 120}},
      {0.5f, {-450, -1460, 380}, {0, -900, 120}},
      {0.98f, {40, -1470, 380}, {-20, -700, 110}},
  }};
  flights[2] = {1.1f, Flight(LabFlightFrames, Step, [](float s) { return Through(Corners, s); })};
  // 4: along the benches at standing height, then the door, the shelves of bottles, and a
  // look back down the room to the light well from under the smoke outlets.
  static constexpr std::array<Waypoint, 6> Walk = {{
      {0.0f, {-250, -1480, 165}, {-480, -1300, 110}},
      {0.16f, {-250, -1250, 165}, {-480, -1080, 120}},
      {0.4f, {-240, -860, 170}, {-480, -680, 120}},
      {0.5f, {-100, -480, 190}, {-380, 300, 150}},
      {0.66f, {180, -260, 200}, {520, 20, 160}},
      {0.84f, {240, 160, 230}, {0, -1000, 190}},
  }};
  flights[3] = {1.0f, Flight(LabFlightFrames, Step, [](float s) { return Through(Walk, s); })};
  return flights;
}

std::vector<CameraKey> PlanSmokeFlight() {
  return Flight(SmokeFlightFrames, 110, [](float s) {
    const Vec3 eye{-280 + 220 * s, -700 + 40 * std::sin(s * 3.0f), 210 - 20 * s};
    return std::pair{eye, Vec3{20 - 40 * s, 40, 200}};
  });
}
