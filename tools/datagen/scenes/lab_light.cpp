// The laboratory's baked light: the lamps, the light well and the glow of the tubes, with the
// shadows of the furniture, evaluated per vertex.
#include <algorithm>
#include <cmath>
#include <utility>

#include "lab_parts.h"

const std::array<Light, 14> Lights = {{
    {{-410, -1250, 438}, Warm * 1.5f, 210, 3, true},        // over the first bench
    {{-410, -800, 438}, Warm * 1.5f, 210, 3, true},         // over the second bench
    {{380, -1000, 438}, Cool * 1.2f, 230, 3, true},         // over the work table
    {{0, VentilatorAxisY, 449}, Colour{0.95f, 0.97f, 1.0f} * 1.7f, 300, 1.5f, false},  // light well
    {{-250, -330, 438}, Cool * 1.1f, 260, 1.5f, true},
    {{330, 120, 438}, Warm * 1.25f, 270, 1.5f, true},       // over the shelves
    {{-200, 290, 438}, Cool * 1.1f, 260, 1.5f, true},       // by the door
    {{DoorX, RoomHighY - 10, DoorHeight + 40}, Colour{1.0f, 0.22f, 0.08f} * 1.1f, 110, 0, false},  // door lamp
    {{TubeX, TubeY[0], 160}, TubeGreen * 0.7f, 95, 0, false},
    {{TubeX, TubeY[1], 160}, TubeGreen * 0.7f, 95, 0, false},
    {{TubeX, TubeY[2], 160}, TubeGreen * 0.7f, 95, 0, false},
    {{160, RoomLowY + 70, 150}, Colour{0.3f, 0.5f, 1.0f} * 0.55f, 140, 0, false},  // control cabinet
    {{-420, -1115, 125}, Colour{0.3f, 1.0f, 0.5f} * 0.4f, 70, 0, false},           // terminal screen
    {{0, 0, 300}, Cool * 0.3f, 260, 0, false},  // faint fill over the smoke area
}};

namespace {

const Colour Ambient{0.07f, 0.075f, 0.1f};

struct Block {
  Vec3 low, high;
};
// Solid furniture: it shades what lies behind it from each light.
std::vector<Block> Occluders() {
  std::vector<Block> blocks;
  for (float y : BenchY) blocks.push_back({{RoomLowX, y - 4, 0}, {RoomLowX + BenchDepth, y + 404, BenchHeight}});
  blocks.push_back({{TableLowX, TableLowY, 88}, {TableHighX, TableHighY, 96}});
  for (float z : {110.0f, 190.0f, 270.0f}) blocks.push_back({{RoomHighX - 70, -420, z}, {RoomHighX, 300, z + 6}});
  blocks.push_back({{RoomLowX, 40, 0}, {RoomLowX + 80, 330, 300}});   // cupboard
  blocks.push_back({{40, RoomLowY, 0}, {280, RoomLowY + 50, 250}});    // control cabinet
  return blocks;
}
const std::vector<Block> Blocks = Occluders();

// Whether the segment a..b (ends excluded) passes through a block.
bool Shaded(Vec3 a, Vec3 b) {
  constexpr float Ends = 1e-3f;
  for (const Block& block : Blocks) {
    float enter = Ends, leave = 1 - Ends;
    const float from[3] = {a.x, a.y, a.z}, span[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float low[3] = {block.low.x, block.low.y, block.low.z}, high[3] = {block.high.x, block.high.y, block.high.z};
    for (int axis = 0; axis < 3 && enter < leave; ++axis) {
      if (std::fabs(span[axis]) < 1e-6f) {
        if (from[axis] <= low[axis] || from[axis] >= high[axis]) leave = -1;
        continue;
      }
      float t0 = (low[axis] - from[axis]) / span[axis], t1 = (high[axis] - from[axis]) / span[axis];
      if (t0 > t1) std::swap(t0, t1);
      enter = std::max(enter, t0), leave = std::min(leave, t1);
    }
    if (enter < leave) return true;
  }
  return false;
}

// Baked light: a dim blue ambient, every light by distance, beam and angle (lamps also spill
// a little light upwards onto the ceiling), shadows of the furniture, darker corners.

}  // namespace

Colour LabLight(Vec3 p, Vec3 n) {
  constexpr float SurfaceLift = 1.5f;  // start shadow rays off the surface
  constexpr float CeilingSpill = 0.16f;
  Colour c = Ambient;
  const Vec3 start = p + n * SurfaceLift;
  for (const Light& light : Lights) {
    const Vec3 toLight = light.position - p;
    const float d2 = Dot(toLight, toLight);
    const Vec3 direction = Normalised(toLight);
    const float facing = std::max(0.0f, (Dot(n, direction) + 0.15f) / 1.15f);
    const float beam = light.cone > 0 ? std::pow(std::max(0.0f, direction.z), light.cone) : 1.0f;
    const float falloff = 1.0f / (1.0f + d2 / (light.reach * light.reach));
    float k = facing * falloff * (beam + (light.fitting ? CeilingSpill * (1 - beam) : 0.0f));
    if (k > 0.004f && Shaded(start, light.position)) k *= 0.12f;
    c = c + light.colour * k;
  }
  const float wall = std::min({p.x - RoomLowX, RoomHighX - p.x, p.y - RoomLowY, RoomHighY - p.y});
  const float corner = 1.0f - 0.45f * std::exp(-std::max(0.0f, wall) / 90.0f);
  const float floorEdge = 1.0f - 0.25f * std::exp(-std::max(0.0f, wall) / 40.0f) * (1.0f - p.z / RoomTop);
  return c * (corner * floorEdge);
}

VertexLight Tinted(Colour tint) {
  return [tint](Vec3 p, Vec3 n) {
    const Colour c = LabLight(p, n);
    return Colour{c.r * tint.r, c.g * tint.g, c.b * tint.b};
  };
}
VertexLight Unlit(Colour colour) {
  return [colour](Vec3, Vec3) { return colour; };
}
