// The landscape: a valley with a lake between hills and a ridge, under a sky box, with trees,
// drifting balloons, a flock of birds and glints on the water; its shadow layer; and the
// five camera flights over it.
//
// Units: scene units, z up; the ground spans -TerrainHalf..TerrainHalf in x and y, water at
// z = 0. Animation frames 0..FlightFrames (38 ms each in the flight). Clip distances of the
// camera scenes are in units of 10000 scene units (the renderer's world scale).
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "scene_mesh.h"
#include "scene_paint.h"
#include "scene_parts.h"
#include "terrain_shape.h"

namespace {

constexpr int FlightFrames = 990;
constexpr float FieldOfView = 0.95f;      // radians, vertical
constexpr float NearPlane = 0.0012f;      // 12 scene units
constexpr float FarPlane = 1.6f;          // 16000 scene units: the far corners of the sky box
constexpr float SkyHalf = 7000.0f;        // half the edge of the sky box
constexpr float SkyCentreZ = 150.0f;
constexpr int SkyPixels = 512;
constexpr int GroundTiles = 4;            // ground objects (and pictures) per side
constexpr int GroundTilePixels = 256;
constexpr int ShadowPixels = 512;
constexpr int WaterCells = 4;             // the water plane is split for its vertex colours
constexpr const char* PlainPicture = "terep_feher.jpg";  // named by the untextured materials

const Vec3 SunDirection = Normalised({-0.45f, -0.62f, 0.64f});  // towards the sun

// Baked daylight: a cool sky ambient plus a warm sun by the angle of the surface; slopes
// turned from the sun fall to about a third of the light of those facing it.
Colour Daylight(Vec3, Vec3 normal) {
  const float sun = std::max(0.0f, Dot(normal, SunDirection));
  const float sky = 0.5f + 0.5f * normal.z;
  return {0.24f + 0.14f * sky + 0.8f * sun, 0.26f + 0.17f * sky + 0.72f * sun, 0.32f + 0.24f * sky + 0.56f * sun};
}

// --- Sky box -------------------------------------------------------------------------

struct SkyFace {
  const char* file;
  Vec3 forward, right, up;  // as seen from inside the box
};
const std::array<SkyFace, 5> SkyFaces = {{
    {"eg_fr.jpg", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {"eg_bk.jpg", {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},
    {"eg_rt.jpg", {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    {"eg_lt.jpg", {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"eg_up.jpg", {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
}};

// Distant mountains: their height above the horizon (radians) by azimuth; a sum of whole
// waves, so it closes round the circle.
float MountainHeight(float azimuth) {
  return 0.030f + 0.018f * std::sin(2 * azimuth + 0.7f) + 0.012f * std::sin(5 * azimuth + 2.1f) +
         0.007f * std::sin(11 * azimuth + 0.4f) + 0.004f * std::sin(23 * azimuth + 1.3f);
}

// Colour of the sky in a direction from the centre of the box. Every face is painted from
// this one function, so the faces meet without a seam.
Colour SkyColour(Vec3 direction) {
  const Vec3 d = Normalised(direction);
  const float elevation = std::asin(std::clamp(d.z, -1.0f, 1.0f));
  const float azimuth = std::atan2(d.y, d.x);
  const float height = std::clamp(elevation / (std::numbers::pi_v<float> / 2), 0.0f, 1.0f);
  Colour sky = MixColour(Rgb(206, 218, 228), Rgb(70, 118, 196), std::pow(height, 0.45f));
  const float toSun = std::max(0.0f, Dot(d, SunDirection));
  sky = sky + Rgb(255, 226, 170) * (0.35f * std::pow(toSun, 14.0f) + 1.2f * std::pow(toSun, 900.0f));
  if (d.z > 0.01f) {
    // Clouds on a flat layer high above: project the direction onto it.
    const float px = d.x / d.z, py = d.y / d.z;
    const float n = FractalNoise(px * 1.3f + 40, py * 1.3f + 40, 6, 7);
    const float cover = SmoothStep(0.50f, 0.72f, n) * SmoothStep(0.04f, 0.30f, elevation);
    const float shade = FractalNoise(px * 1.3f + 40.3f, py * 1.3f + 40.4f, 4, 7);  // lit from the sun's side
    const Colour cloud = MixColour(Rgb(250, 248, 244), Rgb(168, 176, 192), SmoothStep(0.45f, 0.8f, shade));
    sky = MixColour(sky, cloud, cover * 0.9f);
  }
  const float mountain = MountainHeight(azimuth);
  if (elevation < mountain) {
    const float depth = std::clamp((mountain - elevation) / 0.08f, 0.0f, 1.0f);
    const float ridge = FractalNoise(azimuth * 40 + 100, elevation * 200, 3, 9);
    const Colour far = MixColour(Rgb(150, 168, 186), Rgb(108, 128, 146), depth);
    sky = MixColour(far, Rgb(96, 112, 122), 0.25f * ridge);
  }
  if (elevation < 0) sky = MixColour(sky, Rgb(92, 108, 104), SmoothStep(0.0f, 0.15f, -elevation));
  return sky;
}

bool WriteSkyFaces(const std::filesystem::path& out, std::string& error) {
  for (const SkyFace& face : SkyFaces) {
    Canvas canvas(SkyPixels, SkyPixels);
    FillCanvas(canvas, [&](float px, float py) {
      // Texel centres run edge to edge (s, t = 0..1), so neighbouring faces share their border.
      const float s = (px - 0.5f) / (SkyPixels - 1), t = 1.0f - (py - 0.5f) / (SkyPixels - 1);
      return SkyColour(face.forward + face.right * (2 * s - 1) + face.up * (2 * t - 1));
    });
    if (!WriteMaterialPicture(canvas, out, face.file, error)) return false;
  }
  return true;
}

void AddSkyBox(Scene& scene) {
  // Texture coordinates stop half a texel inside the picture: the faces are clamped, and
  // this keeps the border colour out of their edges.
  const float inset = 0.5f / SkyPixels;
  const Vec3 centre{0, 0, SkyCentreZ};
  for (const SkyFace& face : SkyFaces) {
    const int material = AddMaterial(scene, {face.file, face.file});
    MeshBuilder mesh(std::string("sky_") + face.file, material, [](Vec3, Vec3) { return Colour{1, 1, 1}; });
    auto corner = [&](float s, float t) { return centre + (face.forward + face.right * s + face.up * t) * SkyHalf; };
    mesh.AddQuad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1), inset, inset, 1 - inset, 1 - inset);
    mesh.DropColours();
    AddObject(scene, mesh);
  }
}

// --- Ground ----------------------------------------------------------------------------

// Colour of the bare ground at a point: grass, rock on steep slopes, sand at the water.
Colour GroundColour(const TerrainShape& shape, float x, float y) {
  const float h = shape.SurfaceHeight(x, y);
  const Vec3 n = shape.SurfaceNormal(x, y);
  const float fine = FractalNoise(x * 0.35f, y * 0.35f, 3, 21);
  const float patch = FractalNoise(x * 0.012f, y * 0.012f, 4, 22);
  const float detail = FractalNoise(x * 0.08f, y * 0.08f, 3, 23);
  Colour grass = MixColour(Rgb(78, 112, 44), Rgb(120, 134, 58), SmoothStep(0.35f, 0.7f, patch));
  grass = MixColour(grass, Rgb(56, 84, 36), SmoothStep(0.55f, 0.8f, detail) * 0.6f);
  grass = grass * (0.85f + 0.3f * fine);
  // Rock: uneven layers, broken up by noise so they do not read as stripes.
  const float layers = 0.5f + 0.5f * std::sin(h * 0.18f + 9 * detail + 4 * patch);
  const float cracks = FractalNoise(x * 0.15f, y * 0.15f + h * 0.3f, 3, 24);
  Colour rock = MixColour(Rgb(108, 100, 90), Rgb(150, 142, 128), 0.45f * layers + 0.55f * cracks);
  rock = rock * (0.78f + 0.4f * fine);
  Colour sand = MixColour(Rgb(186, 170, 128), Rgb(160, 146, 108), detail) * (0.92f + 0.16f * fine);
  const Colour mud = Rgb(92, 96, 70) * (0.9f + 0.2f * fine);

  const float steep = SmoothStep(0.18f, 0.32f, (1.0f - n.z) + 0.12f * (detail - 0.5f));
  const float shore = 1.0f - SmoothStep(6.0f, 16.0f, h + 8.0f * (patch - 0.5f));
  Colour ground = MixColour(grass, rock, steep);
  ground = MixColour(ground, sand, shore);
  return MixColour(ground, mud, SmoothStep(-2.0f, -14.0f, h));
}

// Fraction of the sun's light that reaches the surface at (x, y): rays are cast towards the
// sun over the ground mesh, four per point for a soft edge.
float SunReach(const TerrainShape& shape, float x, float y) {
  constexpr float Step = 8.0f;
  constexpr float Jitter = 1.6f;
  int lit = 0;
  for (int sample = 0; sample < 4; ++sample) {
    Vec3 p{x + Jitter * ((sample & 1) ? 1 : -1), y + Jitter * ((sample & 2) ? 1 : -1), 0};
    p.z = shape.SurfaceHeight(p.x, p.y) + 1.0f;
    bool blocked = false;
    while (!blocked && p.z < shape.HighestPoint() && std::fabs(p.x) < TerrainHalf && std::fabs(p.y) < TerrainHalf) {
      p = p + SunDirection * Step;
      blocked = shape.SurfaceHeight(p.x, p.y) > p.z;
    }
    lit += blocked ? 0 : 1;
  }
  return lit / 4.0f;
}

// Texel i of n across a span of the ground lies at low + i / (n - 1) of it, and texture
// coordinates stop half a texel inside: neighbouring pictures then meet without a seam.
float TexelPosition(float low, float span, float pixelCentre, int pixels) {
  return low + span * (pixelCentre - 0.5f) / (pixels - 1);
}
float EdgeTexCoord(float fraction, int pixels) { return (0.5f + fraction * (pixels - 1)) / pixels; }

bool AddGround(Scene& scene, const TerrainShape& shape, const std::filesystem::path& out, std::string& error) {
  const int cellsPerTile = TerrainCells / GroundTiles;
  const float tileSpan = TerrainSpan / GroundTiles;
  for (int ty = 0; ty < GroundTiles; ++ty)
    for (int tx = 0; tx < GroundTiles; ++tx) {
      const std::string picture = "terep_fold" + std::to_string(ty * GroundTiles + tx) + ".jpg";
      const float x0 = -TerrainHalf + tx * tileSpan, y0 = -TerrainHalf + ty * tileSpan;
      Canvas canvas(GroundTilePixels, GroundTilePixels);
      FillCanvas(canvas, [&](float px, float py) {
        return GroundColour(shape, TexelPosition(x0, tileSpan, px, GroundTilePixels),
                            TexelPosition(y0 + tileSpan, -tileSpan, py, GroundTilePixels));
      });
      if (!WriteMaterialPicture(canvas, out, picture, error)) return false;
      const int material = AddMaterial(scene, {"ground" + std::to_string(ty * GroundTiles + tx), picture});
      MeshBuilder mesh("ground" + std::to_string(ty * GroundTiles + tx), material, Daylight);
      shape.AddSurface(mesh, tx * cellsPerTile, ty * cellsPerTile, cellsPerTile, [&](Vec3 p) {
        return std::pair{EdgeTexCoord((p.x - x0) / tileSpan, GroundTilePixels),
                         EdgeTexCoord((p.y - y0) / tileSpan, GroundTilePixels)};
      });
      AddObject(scene, mesh);
    }
  return true;
}

bool AddWater(Scene& scene, const std::filesystem::path& out, std::string& error) {
  Canvas canvas(256, 256);
  FillCanvas(canvas, [](float px, float py) {
    const float x = px / 256 * 8, y = py / 256 * 8;
    const float ripple = TileFractal(x, y * 2.5f, 8, 4, 31);
    const float wave = 0.5f + 0.5f * std::sin(6.2831853f * (py / 256 * 6 + 0.4f * TileNoise(x, y, 8, 32)));
    return MixColour(Rgb(52, 88, 112), Rgb(120, 158, 176), 0.55f * ripple + 0.35f * wave);
  });
  if (!WriteMaterialPicture(canvas, out, "terep_viz.jpg", error)) return false;
  const int material = AddMaterial(scene, {"water", "terep_viz.jpg", 14.0f, 14.0f});
  // Brighter towards the sun, where the water mirrors the bright part of the sky.
  MeshBuilder mesh("water", material, [](Vec3 p, Vec3) {
    const float k = 0.82f + 0.18f * SmoothStep(-TerrainHalf, TerrainHalf, Dot(p, SunDirection));
    return Colour{k, k, k};
  });
  const float e = TerrainHalf;
  mesh.AddQuadGrid({-e, -e, WaterLevel}, {e, -e, WaterLevel}, {e, e, WaterLevel}, {-e, e, WaterLevel}, WaterCells,
                   WaterCells, 0, 0, 1, 1);
  AddObject(scene, mesh);
  return true;
}

// --- Trees and bushes ---------------------------------------------------------------------

// Four cut-outs side by side in one picture: fir, broadleaf, birch, bush.
constexpr int PlantKinds = 4;
constexpr int PlantPixelsX = 512, PlantPixelsY = 256;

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
        const float a = i * 2.39996f, r = 14.0f * std::sqrt(static_cast<float>(i));
        DrawDisc(crown, {cx + r * std::cos(a), bottom - 150 + 0.9f * r * std::sin(a)}, kind == 2 ? 22 : 28);
      }
    }
    // Ragged edge: noise eats into the crown's rim.
    for (int y = 0; y < PlantPixelsY; ++y)
      for (int x = kind * cell; x < (kind + 1) * cell; ++x) {
        const float c = crown.At(x, y);
        if (c <= 0) continue;
        crown.At(x, y) = std::clamp((c - 0.35f * FractalNoise(x * 0.2f, y * 0.2f, 2, 41)) * 2.5f, 0.0f, 1.0f);
      }
    const Colour bark = kind == 2 ? Rgb(206, 204, 196) : Rgb(88, 64, 44);
    const Colour leafDark = kind == 0 ? Rgb(26, 58, 34) : kind == 2 ? Rgb(84, 118, 40) : Rgb(44, 84, 30);
    const Colour leafLight = kind == 0 ? Rgb(62, 108, 64) : kind == 2 ? Rgb(170, 190, 84) : Rgb(112, 150, 58);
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

struct Plant {
  Vec3 base;
  int kind;
  float height;
};

// Places plants on gentle grassy ground above the shore, in groves, clear of the corridors
// that low camera flights need.
std::vector<Plant> PlacePlants(const TerrainShape& shape, const std::vector<std::pair<Vec3, float>>& keepClear) {
  constexpr int Grid = 44;  // candidate spots per side
  constexpr int MaxTrees = 118, MaxBushes = 74;
  std::vector<Plant> plants;
  int trees = 0, bushes = 0;
  for (int j = 0; j < Grid; ++j)
    for (int i = 0; i < Grid; ++i) {
      const float jx = FractalNoise(i * 3.1f, j * 1.7f, 1, 51) - 0.5f, jy = FractalNoise(i * 2.3f, j * 3.7f, 1, 52) - 0.5f;
      const float x = -TerrainHalf * 0.86f + (i + 0.5f + jx) * (TerrainSpan * 0.86f / Grid);
      const float y = -TerrainHalf * 0.86f + (j + 0.5f + jy) * (TerrainSpan * 0.86f / Grid);
      const float h = shape.SurfaceHeight(x, y);
      const Vec3 n = shape.SurfaceNormal(x, y);
      const float grove = FractalNoise(x * 0.004f + 7, y * 0.004f + 3, 3, 53);
      if (h < 18 || n.z < 0.86f || grove < 0.5f) continue;
      const Vec3 base{x, y, h - 1.5f};
      bool clear = true;
      for (const auto& [point, radius] : keepClear)
        clear = clear && Length(Vec3{x - point.x, y - point.y, 0}) > radius;
      if (!clear) continue;
      const float pick = FractalNoise(x * 0.9f, y * 0.9f, 1, 54);
      if (grove > 0.58f && trees < MaxTrees) {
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

void AddPlants(Scene& scene, const TerrainShape& shape, const std::vector<Plant>& plants) {
  const int material = AddMaterial(scene, {"plants", "terep_fak.tga"});
  MeshBuilder mesh("trees", material, [&](Vec3 p, Vec3) {
    // Lit by the sun where the ground under the plant is, darker near the ground.
    const float sun = SunReach(shape, p.x, p.y);
    const float k = 0.55f + 0.45f * sun;
    return Colour{k, k, k * 0.96f};
  });
  for (const Plant& plant : plants) {
    const float u0 = static_cast<float>(plant.kind) / PlantKinds, u1 = (plant.kind + 1.0f) / PlantKinds;
    // Picture cells are twice as tall as wide: a plant of height h is h / 2 wide each side.
    const float half = plant.height / 2;
    const float turn = FractalNoise(plant.base.x, plant.base.y, 1, 55) * std::numbers::pi_v<float>;
    for (int side = 0; side < 2; ++side) {
      const float a = turn + side * std::numbers::pi_v<float> / 2;
      const Vec3 across{half * std::cos(a), half * std::sin(a), 0};
      const Vec3 up{0, 0, plant.height};
      const Vec3 normal = Cross(across, up);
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

// --- Animated things ------------------------------------------------------------------------

struct Balloon {
  Vec3 start, drift;  // position at frame 0, and the whole path's offset by the last frame
  int pattern;
};
const std::array<Balloon, 3> Balloons = {{
    {{-420, -380, 150}, {520, 760, 210}, 0},
    {{260, 420, 260}, {-380, 520, 160}, 1},
    {{-760, 520, 340}, {640, -260, 120}, 2},
}};
constexpr int BalloonKeyStep = 90;  // frames between position keys

// Where balloon b is at a frame: a slow drift with a gentle sway.
Vec3 BalloonPosition(const Balloon& b, int frame) {
  const float f = static_cast<float>(frame) / FlightFrames;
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
    const int row = std::min(2, static_cast<int>(py / 256 * 3));
    const float v = 1.0f - (py / 256 * 3 - row);  // 0 at the bottom of the row
    const int gore = static_cast<int>(px / 256 * 8);
    Colour c = schemes[row][gore % 2];
    if (v > 0.42f && v < 0.52f) c = schemes[row][1 - gore % 2];  // a band round the belly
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
    const std::vector<std::pair<float, float>> profile = {{4, 0},   {10, 8},  {19, 20}, {25, 34},
                                                          {26, 46}, {22, 57}, {12, 65}, {0, 67}};
    const float row = static_cast<float>(b.pattern);
    envelope.AddLathe({0, 0, 10}, profile, 8, 1.0f - (row + 1) / 3 + 0.01f, 1.0f - row / 3 - 0.01f);
    MeshBuilder basket("basket" + std::to_string(b.pattern), basketMaterial, [](Vec3 p, Vec3 n) {
      const Colour light = Daylight(p, n);
      return Colour{light.r * 0.45f, light.g * 0.32f, light.b * 0.2f};
    });
    basket.AddBox({-3, -3, 0}, {3, 3, 5}, 0.1f);
    basket.DropTexCoords();
    for (int frame = 0; frame <= FlightFrames; frame += BalloonKeyStep) {
      envelope.AddPositionKey(frame, BalloonPosition(b, frame));
      basket.AddPositionKey(frame, BalloonPosition(b, frame));
    }
    AddObject(scene, envelope);
    AddObject(scene, basket);
  }
}

// A flock crossing the valley in a straight line (objects only move, they never turn).
void AddBirds(Scene& scene) {
  const int material = AddMaterial(scene, {"bird", PlainPicture, 1, 1, 0, false});
  const Vec3 heading = Normalised({0.55f, 0.83f, 0.0f});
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
    const Vec3 slot = heading * (-9.0f * rank) + side * (i % 2 ? 8.0f * rank : -8.0f * rank);
    const Vec3 start = Vec3{-300, -1100, 170} + slot;
    for (int frame = 0; frame <= FlightFrames; frame += 110)
      bird.AddPositionKey(frame, start + heading * (2.4f * frame) + Vec3{0, 0, 6 * std::sin(frame * 0.05f + i)});
    AddObject(scene, bird);
  }
}

bool WriteGlintPicture(const std::filesystem::path& out, std::string& error) {
  Canvas canvas(64, 64);
  FillCanvas(canvas, [](float px, float py) {
    const float x = (px - 32) / 32, y = (py - 32) / 32;
    const float r = std::sqrt(x * x + y * y);
    const float star = std::max(0.0f, 1 - 14 * std::fabs(x * y)) * std::max(0.0f, 1 - r);
    const float k = std::clamp(std::pow(std::max(0.0f, 1 - r), 4.0f) + 0.8f * star, 0.0f, 1.0f);
    return Colour{k, k, k * 0.92f};
  });
  return WriteMaterialPicture(canvas, out, "terep_csillog.jpg", error);
}

// Sun glints on the lake: additive sparkles drifting slowly over the water.
void AddGlints(Scene& scene, const TerrainShape& shape) {
  const int material = AddMaterial(scene, {"glints", "terep_csillog.jpg", 1, 1, 0.75f});
  for (int group = 0; group < 3; ++group) {
    MeshBuilder mesh("glints" + std::to_string(group), material, [](Vec3, Vec3) { return Colour{1, 1, 1}; });
    int placed = 0;
    for (int i = 0; placed < 8 && i < 400; ++i) {
      const float y = -900 + 1800 * FractalNoise(i * 1.37f, group * 5.1f, 1, 71);
      const float x = shape.ValleyCentre(y) + 160 * (FractalNoise(i * 2.11f, group * 3.3f, 1, 72) - 0.5f);
      if (shape.SurfaceHeight(x, y) > WaterLevel - 8) continue;
      const float size = 5 + 5 * FractalNoise(i * 0.7f, group, 1, 73);
      mesh.AddQuad({x - size, y - size, WaterLevel + 0.6f}, {x + size, y - size, WaterLevel + 0.6f},
                   {x + size, y + size, WaterLevel + 0.6f}, {x - size, y + size, WaterLevel + 0.6f}, 0, 0, 1, 1);
      ++placed;
    }
    mesh.DropColours();
    for (int frame = 0; frame <= FlightFrames; frame += 30) {
      const float phase = frame * 0.21f + group * 2.1f;
      mesh.AddPositionKey(frame, {4 * std::sin(phase), 4 * std::cos(phase * 0.7f), 0});
    }
    AddObject(scene, mesh);
  }
}

// --- Shadow layer -------------------------------------------------------------------------

bool AddShadowLayer(Scene& scene, const TerrainShape& shape, const std::filesystem::path& out, std::string& error) {
  Canvas canvas(ShadowPixels, ShadowPixels);
  FillCanvas(canvas, [&](float px, float py) {
    const float x = TexelPosition(-TerrainHalf, TerrainSpan, px, ShadowPixels);
    const float y = TexelPosition(TerrainHalf, -TerrainSpan, py, ShadowPixels);
    // Only cast shadows: slopes turned from the sun are already dark in the vertex colours.
    const float facing = SmoothStep(0.0f, 0.35f, Dot(shape.SurfaceNormal(x, y), SunDirection));
    return Colour{(1.0f - SunReach(shape, x, y)) * facing, 0, 0};  // shadow strength, turned into alpha below
  });
  Canvas shadow(ShadowPixels, ShadowPixels);
  // Blur the strength a little for a penumbra; the colour is a cool dark blue.
  for (int y = 0; y < ShadowPixels; ++y)
    for (int x = 0; x < ShadowPixels; ++x) {
      float sum = 0;
      int count = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = std::clamp(x + dx, 0, ShadowPixels - 1), ny = std::clamp(y + dy, 0, ShadowPixels - 1);
          sum += canvas.colour[static_cast<size_t>(ny) * ShadowPixels + nx].r;
          ++count;
        }
      const size_t i = static_cast<size_t>(y) * ShadowPixels + x;
      shadow.colour[i] = Rgb(14, 20, 44);
      shadow.alpha[i] = 0.5f * sum / count;
    }
  if (!WriteMaterialPicture(shadow, out, "terep_arnyek.tga", error)) return false;
  const int material = AddMaterial(scene, {"shadow", "terep_arnyek.tga"});
  MeshBuilder mesh("ground_shadow", material, [](Vec3, Vec3) { return Colour{1, 1, 1}; });
  shape.AddSurface(mesh, 0, 0, TerrainCells, [](Vec3 p) {
    return std::pair{EdgeTexCoord((p.x + TerrainHalf) / TerrainSpan, ShadowPixels),
                     EdgeTexCoord((p.y + TerrainHalf) / TerrainSpan, ShadowPixels)};
  });
  mesh.DropColours();
  AddObject(scene, mesh);
  return true;
}

// --- Camera flights -------------------------------------------------------------------------

// Keys every KeyStep frames from 0 to FlightFrames; path(f) gives eye and target at frame f.
constexpr int KeyStep = 90;
template <typename Path>
std::vector<CameraKey> Flight(Path path) {
  std::vector<CameraKey> keys;
  for (int frame = 0; frame <= FlightFrames; frame += KeyStep) {
    const auto [eye, target] = path(static_cast<float>(frame) / FlightFrames);
    keys.push_back({frame, eye, target});
  }
  if (keys.back().frame != FlightFrames) {
    const auto [eye, target] = path(1.0f);
    keys.push_back({FlightFrames, eye, target});
  }
  return keys;
}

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
    const int frame = static_cast<int>(s * FlightFrames);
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

// Points under the flights where the eye passes low enough to touch a tree, with the
// corridor's half-width: plants stay out of these circles.
std::vector<std::pair<Vec3, float>> LowCorridors(const TerrainShape& shape,
                                                 const std::array<std::vector<CameraKey>, 5>& flights) {
  constexpr float TreeReach = 130.0f;  // tallest tree and a margin
  constexpr float HalfWidth = 55.0f;
  std::vector<std::pair<Vec3, float>> corridor;
  for (const auto& flight : flights)
    for (int frame = 0; frame <= FlightFrames; frame += 4) {
      const Vec3 eye = EvaluateTrack(flight, static_cast<float>(frame), true);
      if (eye.z - shape.SurfaceHeight(eye.x, eye.y) < TreeReach) corridor.push_back({eye, HalfWidth});
    }
  return corridor;
}

}  // namespace

bool GenerateTerrainScenes(const std::filesystem::path& out, std::string& error) {
  const TerrainShape shape;
  const auto flights = PlanFlights(shape);

  Scene terrain;
  terrain.Name = "terep";
  if (!WriteSkyFaces(out, error)) return false;
  AddSkyBox(terrain);
  if (!AddGround(terrain, shape, out, error)) return false;
  if (!AddWater(terrain, out, error)) return false;
  AddBirds(terrain);
  if (!WriteBalloonPicture(out, error)) return false;
  AddBalloons(terrain);
  if (!WriteGlintPicture(out, error) || !WritePlainPicture(out, PlainPicture, error)) return false;
  AddGlints(terrain, shape);
  if (!WritePlantPicture(out, error)) return false;
  AddPlants(terrain, shape, PlacePlants(shape, LowCorridors(shape, flights)));
  SetCamera(terrain, FieldOfView, NearPlane, FarPlane, flights[1]);
  if (!WriteSceneFile(terrain, out, "terep.3dv", error)) return false;

  Scene shadow;
  shadow.Name = "terep_SHADOWMAP";
  if (!AddShadowLayer(shadow, shape, out, error)) return false;
  SetCamera(shadow, FieldOfView, NearPlane, FarPlane, flights[1]);
  if (!WriteSceneFile(shadow, out, "terep_SHADOWMAP.3dv", error)) return false;

  for (int i = 0; i < 5; ++i) {
    Scene camera;
    camera.Name = "terep" + std::to_string(i + 1) + "cam";
    SetCamera(camera, FieldOfView, NearPlane, FarPlane, flights[i]);
    if (!WriteSceneFile(camera, out, camera.Name + ".3dv", error)) return false;
  }
  return true;
}
