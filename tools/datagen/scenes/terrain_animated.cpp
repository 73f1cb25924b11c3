// The landscape's moving things: balloons drifting, a flock of birds and glints on the lake.
#include <cmath>
#include <string>

#include "scene_paint.h"
#include "terrain_parts.h"

// The last number is the pattern: it picks the picture row, names the objects and shifts the sway.
// The fourth camera flight follows entry 0, so reordering the list changes that flight too.
const std::array<Balloon, 3> Balloons = {{
    {{-420, -380, 150}, {520, 760, 210}, 0},
    {{260, 420, 260}, {-380, 520, 160}, 1},
    {{-760, 520, 340}, {640, -260, 120}, 2},
}};

namespace {

// The faster sway, sin(frame * 0.02), takes about 314 frames a cycle, so a step of 90 leaves more
// than three keys in each. A much longer step would lose the motion.
constexpr int BalloonKeyStep = 90;  // frames between position keys

}  // namespace

// Drift is the displacement over the whole flight, not a speed: halfway through, half of it is
// covered. PlanFlights calls this as well, so a change here also moves the camera beside the first
// balloon.
Vec3 BalloonPosition(const Balloon& b, int frame) {
  const float f = static_cast<float>(frame) / TerrainFlightFrames;
  return b.start + b.drift * f + Vec3{18 * std::sin(frame * 0.013f + b.pattern), 0, 12 * std::sin(frame * 0.02f)};
}

bool WriteBalloonPicture(const std::filesystem::path& out, std::string& error) {
  // Three rows, one colour scheme each; u runs round the envelope in 8 gores.
  const std::array<std::array<Colour, 2>, 3> schemes = {{
      {Rgb(220, 60, 40), Rgb(250, 210, 60)},
      {Rgb(40, 90, 200), Rgb(240, 240, 236)},
      {Rgb(60, 160, 80), Rgb(240, 130, 40)},
  }};
  Canvas canvas(256, 256);
  FillCanvas(canvas, [&](float px, float py) {
    // For py = 100, py / 256 * 3 is 1.17: row 1, with v = 0.83. The min keeps the index inside the
    // three schemes.
    const int row = std::min(2, static_cast<int>(py / 256 * 3));
    const float v = 1.0f - (py / 256 * 3 - row);  // 0 at the bottom of the row
    const int gore = static_cast<int>(px / 256 * 8);
    Colour c = schemes[row][gore % 2];
    if (v > 0.42f && v < 0.52f) c = schemes[row][1 - gore % 2];  // a band round the belly
    // The value nears 0.5 at the borders between gores. Above 0.46 it darkens 0.04 of a gore on
    // either side, about 1.3 of its 32 pixels.
    const float seam = std::fabs(std::fmod(px / 256 * 8, 1.0f) - 0.5f);
    return c * (seam > 0.46f ? 0.7f : 1.0f) * (0.94f + 0.06f * FractalNoise(px * 0.3f, py * 0.3f, 2, 61));
  });
  return WriteMaterialPicture(canvas, out, "terep_ballon.jpg", error);
}

void AddBalloons(Scene& scene) {
  const int material = AddMaterial(scene, {"balloon", "terep_ballon.jpg"});
  const int basketMaterial = AddMaterial(scene, {"basket", PlainPicture, 1, 1, 0, false});
  for (const Balloon& b : Balloons) {
    MeshBuilder envelope("balloon" + std::to_string(b.pattern), material, Daylight);
    // The radius of 4 at the bottom leaves an open mouth, and the final 0 closes the crown.
    const std::vector<std::pair<float, float>> profile = {{4, 0},   {10, 8},  {19, 20}, {25, 34},
                                                          {26, 46}, {22, 57}, {12, 65}, {0, 67}};
    const float row = static_cast<float>(b.pattern);
    // Texture v climbs while picture rows count downwards, so row 0 spans about 0.677 to 0.99. The
    // 0.01 inset keeps filtering from picking up the next row's colours. Eight sides match the
    // eight painted gores.
    envelope.AddLathe({0, 0, 10}, profile, 8, 1.0f - (row + 1) / 3 + 0.01f, 1.0f - row / 3 - 0.01f);
    MeshBuilder basket("basket" + std::to_string(b.pattern), basketMaterial, [](Vec3 p, Vec3 n) {
      const Colour light = Daylight(p, n);
      return Colour{light.r * 0.45f, light.g * 0.32f, light.b * 0.2f};
    });
    basket.AddBox({-3, -3, 0}, {3, 3, 5}, 0.1f);
    basket.DropTexCoords();
    for (int frame = 0; frame <= TerrainFlightFrames; frame += BalloonKeyStep) {
      // Envelope and basket are separate objects because their materials differ. They need
      // identical keys to stay together; the gap between them comes from their own geometry,
      // basket top at 5 and mouth at 10.
      envelope.AddPositionKey(frame, BalloonPosition(b, frame));
      basket.AddPositionKey(frame, BalloonPosition(b, frame));
    }
    AddObject(scene, envelope);
    AddObject(scene, basket);
  }
}

void AddBirds(Scene& scene) {
  const int material = AddMaterial(scene, {"bird", PlainPicture, 1, 1, 0, false});
  const Vec3 heading = Normalised({0.55f, 0.83f, 0.0f});
  // Up crossed with a level unit heading gives a unit vector to the left of the flight direction.
  const Vec3 side = Cross({0, 0, 1}, heading);
  for (int i = 0; i < 9; ++i) {
    MeshBuilder bird("bird" + std::to_string(i), material, [](Vec3, Vec3) { return Colour{0.12f, 0.11f, 0.10f}; });
    const float span = 5.0f;
    const Vec3 body{0, 0, 0}, tail = heading * -3.0f;
    const int b0 = bird.AddVertex(body, {0, 0, 1}, 0, 0);
    const int b1 = bird.AddVertex(tail, {0, 0, 1}, 0, 0);
    const int left = bird.AddVertex(side * span + heading * -2.0f + Vec3{0, 0, 1.8f}, {0, 0, 1}, 0, 0);
    const int right = bird.AddVertex(side * -span + heading * -2.0f + Vec3{0, 0, 1.8f}, {0, 0, 1}, 0, 0);
    bird.AddTriangle(b0, b1, left);
    bird.AddTriangle(b0, b1, right);
    bird.DropTexCoords();
    // V formation, the leader in front.
    const int rank = (i + 1) / 2;
    // Ranks run 0, 1, 1, 2, 2 and so on. Bird 3 has rank 2 and sits 18 units behind the leader and
    // 16 to the left; bird 4 mirrors it on the right.
    const Vec3 slot = heading * (-9.0f * rank) + side * (i % 2 ? 8.0f * rank : -8.0f * rank);
    const Vec3 start = Vec3{-300, -1100, 170} + slot;
    for (int frame = 0; frame <= TerrainFlightFrames; frame += 110)
      bird.AddPositionKey(frame, start + heading * (2.4f * frame) + Vec3{0, 0, 6 * std::sin(frame * 0.05f + i)});
    AddObject(scene, bird);
  }
}

bool WriteGlintPicture(const std::filesystem::path& out, std::string& error) {
  Canvas canvas(64, 64);
  FillCanvas(canvas, [](float px, float py) {
    const float x = (px - 32) / 32, y = (py - 32) / 32;
    const float r = std::sqrt(x * x + y * y);
    // The product x * y is small near both axes, which makes a four-armed star; the arms vanish
    // where it passes 1/14. The factor 1 - r fades them to black before the picture's edge, so an
    // additive quad shows no square outline.
    const float star = std::max(0.0f, 1 - 14 * std::fabs(x * y)) * std::max(0.0f, 1 - r);
    // At the centre the sum is 1 + 0.8, so the clamp is needed there.
    const float k = std::clamp(std::pow(std::max(0.0f, 1 - r), 4.0f) + 0.8f * star, 0.0f, 1.0f);
    return Colour{k, k, k * 0.92f};
  });
  return WriteMaterialPicture(canvas, out, "terep_csillog.jpg", error);
}

void AddGlints(Scene& scene, const TerrainShape& shape) {
  const int material = AddMaterial(scene, {"glints", "terep_csillog.jpg", 1, 1, 0.75f});
  for (int group = 0; group < 3; ++group) {
    // A position track moves a whole object, so the glints are split into groups that can move
    // differently.
    MeshBuilder mesh("glints" + std::to_string(group), material, [](Vec3, Vec3) { return Colour{1, 1, 1}; });
    int placed = 0;
    // The limit of 400 tries ends the search when little open water is found; the group then holds
    // fewer than 8 glints.
    for (int i = 0; placed < 8 && i < 400; ++i) {
      const float y = -900 + 1800 * FractalNoise(i * 1.37f, group * 5.1f, 1, 71);
      const float x = shape.ValleyCentre(y) + 160 * (FractalNoise(i * 2.11f, group * 3.3f, 1, 72) - 0.5f);
      // Skips points where the ground is less than 8 units under the water, which keeps glint
      // centres off the shore.
      if (shape.SurfaceHeight(x, y) > WaterLevel - 8) continue;
      const float size = 5 + 5 * FractalNoise(i * 0.7f, group, 1, 73);
      // The lift of 0.6 keeps the quads from lying in the same plane as the water and flickering
      // against it.
      mesh.AddQuad({x - size, y - size, WaterLevel + 0.6f}, {x + size, y - size, WaterLevel + 0.6f},
                   {x + size, y + size, WaterLevel + 0.6f}, {x - size, y + size, WaterLevel + 0.6f}, 0, 0, 1, 1);
      ++placed;
    }
    mesh.DropColours();
    for (int frame = 0; frame <= TerrainFlightFrames; frame += 30) {
      const float phase = frame * 0.21f + group * 2.1f;
      mesh.AddPositionKey(frame, {4 * std::sin(phase), 4 * std::cos(phase * 0.7f), 0});
    }
    AddObject(scene, mesh);
  }
}
