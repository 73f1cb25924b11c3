// The landscape's trees and bushes: their picture, where they stand and their cut-out quads.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "scene_paint.h"
#include "terrain_parts.h"

namespace {

// Four cut-outs side by side in one picture: fir, broadleaf, birch, bush.
constexpr int PlantKinds = 4;

// Each kind gets a cell of 128 x 256 pixels. AddPlants gives its quads the same 1:2 shape, so the
// two must change together.
constexpr int PlantPixelsX = 512, PlantPixelsY = 256;

}  // namespace

// Each kind is drawn into its own trunk and crown masks, and the crown is painted second so that
// leaves cover the wood. Picture y runs downwards, so heights are subtracted from bottom.
bool WritePlantPicture(const std::filesystem::path& out, std::string& error) {
  Canvas canvas(PlantPixelsX, PlantPixelsY);
  const int cell = PlantPixelsX / PlantKinds;
  for (int kind = 0; kind < PlantKinds; ++kind) {
    const float cx = cell * (kind + 0.5f);
    const float bottom = PlantPixelsY - 2.0f;
    Mask trunk(PlantPixelsX, PlantPixelsY), crown(PlantPixelsX, PlantPixelsY);
    if (kind == 0) {  // fir: stacked triangles
      DrawLine(trunk, {cx, bottom}, {cx, bottom - 60}, 7);
      for (int tier = 0; tier < 5; ++tier) {
        // A tier starts 40 pixels above the last but is 78 tall, so the tiers overlap. The
        // half-width shrinks from 52 to 16.
        const float base = bottom - 30 - tier * 40, width = 52 - tier * 9;
        const std::array<Point, 3> tri = {Point{cx - width, base}, Point{cx + width, base}, Point{cx, base - 78}};
        DrawPolygon(crown, tri);
      }
    } else if (kind == 3) {  // bush: a low heap of blobs
      for (int i = 0; i < 9; ++i) {
        const float a = i * 0.7f;
        DrawDisc(crown, {cx + 34 * std::sin(a * 2.3f), bottom - 26 - 14 * std::fabs(std::cos(a))}, 22 - i % 3 * 3);
      }
    } else {  // broadleaf and birch: trunk with a round crown of blobs
      DrawLine(trunk, {cx, bottom}, {cx, bottom - 120}, kind == 2 ? 6 : 9);
      for (int i = 0; i < 14; ++i) {
        // Turning by the golden angle while the radius grows with the square root of i spreads the
        // blobs evenly, without rings or spokes.
        const float a = i * 2.39996f, r = 14.0f * std::sqrt(static_cast<float>(i));
        DrawDisc(crown, {cx + r * std::cos(a), bottom - 150 + 0.9f * r * std::sin(a)}, kind == 2 ? 22 : 28);
      }
    }
    // Ragged edge: noise eats into the crown's rim.
    for (int y = 0; y < PlantPixelsY; ++y)
      for (int x = kind * cell; x < (kind + 1) * cell; ++x) {
        const float c = crown.At(x, y);
        if (c <= 0) continue;
        // With noise at 0.5, coverage 1 gives (1 - 0.175) * 2.5, clamped to 1, so the inside stays
        // solid; coverage 0.1 falls below zero and is cut away.
        crown.At(x, y) = std::clamp((c - 0.35f * FractalNoise(x * 0.2f, y * 0.2f, 2, 41)) * 2.5f, 0.0f, 1.0f);
      }
    const Colour bark = kind == 2 ? Rgb(206, 204, 196) : Rgb(88, 64, 44);
    const Colour leafDark = kind == 0 ? Rgb(26, 58, 34) : kind == 2 ? Rgb(84, 118, 40) : Rgb(44, 84, 30);
    const Colour leafLight = kind == 0 ? Rgb(62, 108, 64) : kind == 2 ? Rgb(170, 190, 84) : Rgb(112, 150, 58);
    // The noise changes five times faster across than up, which draws the bark out into upright
    // streaks.
    PaintMaskShaded(canvas, trunk, [&](float x, float y) { return bark * (0.75f + 0.35f * FractalNoise(x * 0.5f, y * 0.1f, 2, 42)); });
    PaintMaskShaded(canvas, crown, [&](float x, float y) {
      const float leaves = FractalNoise(x * 0.25f, y * 0.25f, 3, 43);
      const float lightSide = std::clamp(0.5f - (x - cx) / 120.0f - (y - bottom + 150) / 300.0f, 0.0f, 1.0f);
      return MixColour(leafDark, leafLight, std::clamp(0.6f * leaves + 0.6f * lightSide - 0.1f, 0.0f, 1.0f));
    });
  }
  BleedTransparentColour(canvas);
  return WriteMaterialPicture(canvas, out, "terep_fak.tga", error);
}

// Tries one shifted spot per grid cell, row by row from low y. The caps fill in that order, so
// raising the density can leave the far rows bare.
std::vector<Plant> PlacePlants(const TerrainShape& shape, const std::vector<std::pair<Vec3, float>>& keepClear) {
  constexpr int Grid = 44;  // candidate spots per side
  constexpr int MaxTrees = 118, MaxBushes = 74;
  std::vector<Plant> plants;
  int trees = 0, bushes = 0;
  for (int j = 0; j < Grid; ++j)
    for (int i = 0; i < Grid; ++i) {
      const float jx = FractalNoise(i * 3.1f, j * 1.7f, 1, 51) - 0.5f, jy = FractalNoise(i * 2.3f, j * 3.7f, 1, 52) - 0.5f;
      // The grid covers the middle 86% of the ground with a step of about 46.9 units: i = 0
      // without jitter gives -1032 + 23.5 = -1008.5.
      const float x = -TerrainHalf * 0.86f + (i + 0.5f + jx) * (TerrainSpan * 0.86f / Grid);
      const float y = -TerrainHalf * 0.86f + (j + 0.5f + jy) * (TerrainSpan * 0.86f / Grid);
      const float h = shape.SurfaceHeight(x, y);
      const Vec3 n = shape.SurfaceNormal(x, y);
      const float grove = FractalNoise(x * 0.004f + 7, y * 0.004f + 3, 3, 53);
      // A normal with z of 0.86 means a slope of about 31 degrees; anything steeper is refused.
      if (h < 18 || n.z < 0.86f || grove < 0.5f) continue;
      const Vec3 base{x, y, h - 1.5f};
      bool clear = true;
      // Only the distance in the ground plane counts, so a corridor blocks plants whatever the
      // height of its point.
      for (const auto& [point, radius] : keepClear)
        clear = clear && Length(Vec3{x - point.x, y - point.y, 0}) > radius;
      if (!clear) continue;
      const float pick = FractalNoise(x * 0.9f, y * 0.9f, 1, 54);
      // Once the trees are used up, dense grove spots fall through to the bush branch.
      if (grove > 0.58f && trees < MaxTrees) {
        // One pick sets both kind and height. At h = 100, a pick of 0.5 gives a birch 67 units
        // tall; above 150 the kind is fir whatever the pick.
        const int kind = h > 150 ? 0 : pick < 0.45f ? 1 : pick < 0.6f ? 2 : 0;
        plants.push_back({base, kind, 52 + 30 * pick});
        ++trees;
      } else if (bushes < MaxBushes) {
        plants.push_back({base, 3, 14 + 8 * pick});
        ++bushes;
      }
    }
  return plants;
}

// Puts all plants into one mesh with one material, each as two upright quads crossed at right
// angles. An empty list still hands a mesh to AddObject.
void AddPlants(Scene& scene, const TerrainShape& shape, const std::vector<Plant>& plants) {
  const int material = AddMaterial(scene, {"plants", "terep_fak.tga"});
  MeshBuilder mesh("trees", material, [&](Vec3 p, Vec3) {
    // Lit by the sun where the ground under the plant is, darker near the ground.
    const float sun = SunReach(shape, p.x, p.y);
    const float k = 0.55f + 0.45f * sun;
    return Colour{k, k, k * 0.96f};
  });
  for (const Plant& plant : plants) {
    // The kind selects the picture cell, so it must stay in the order WritePlantPicture draws:
    // birch, kind 2, spans u from 0.5 to 0.75.
    const float u0 = static_cast<float>(plant.kind) / PlantKinds, u1 = (plant.kind + 1.0f) / PlantKinds;
    // Picture cells are twice as tall as wide: a plant of height h is h / 2 wide each side.
    const float half = plant.height / 2;
    const float turn = FractalNoise(plant.base.x, plant.base.y, 1, 55) * std::numbers::pi_v<float>;
    for (int side = 0; side < 2; ++side) {
      const float a = turn + side * std::numbers::pi_v<float> / 2;
      const Vec3 across{half * std::cos(a), half * std::sin(a), 0};
      const Vec3 up{0, 0, plant.height};
      const Vec3 normal = Cross(across, up);
      // v grows upwards, so the quad starts one pixel above the picture's lower edge, just under
      // the foot of the trunk.
      const float v0 = 1.0f / PlantPixelsY;
      const int a0 = mesh.AddVertex(plant.base - across, normal, u0, v0);
      const int a1 = mesh.AddVertex(plant.base + across, normal, u1, v0);
      const int a2 = mesh.AddVertex(plant.base + across + up, normal, u1, 1);
      const int a3 = mesh.AddVertex(plant.base - across + up, normal, u0, 1);
      mesh.AddTriangle(a0, a1, a2);
      mesh.AddTriangle(a0, a2, a3);
    }
  }
  AddObject(scene, mesh);
}
