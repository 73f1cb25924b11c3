// The laboratory: a tiled room with benches, shelves of bottles, flasks, pipes and a door,
// lit by ceiling lamps (baked into the vertex colours); a ceiling ventilator whose blades
// and floor shadow the laboratory segment turns itself; three tall glass tubes that the
// bubbles rise in; four smoke outlets in the ceiling; and the camera flights over it.
//
// Units: scene units, z up; floor at z = 0, ceiling at RoomTop. Camera frames 0..980
// (38 ms each) and 0..990 for the smoke camera (26 ms each). Clip distances in units of
// 10000 scene units (the renderer's world scale).
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "scene_mesh.h"
#include "scene_paint.h"
#include "scene_parts.h"

namespace {

constexpr float RoomLowX = -520, RoomHighX = 520, RoomLowY = -1560, RoomHighY = 480, RoomTop = 450;
constexpr float FieldOfView = 0.95f;  // radians, vertical
constexpr float NearPlane = 0.0006f;  // 6 scene units
constexpr float FarPlane = 0.35f;     // 3500 scene units: the room's diagonal and more
constexpr int LabFrames = 980;
constexpr int SmokeFrames = 990;

// The ventilator turns about the vertical line x = 0, y = VentilatorY (the segment's axis).
constexpr float VentilatorY = -1000;
constexpr float BladeLow = 402, BladeHigh = 406, BladeInner = 24, BladeOuter = 172, BladeHalfWidth = 18;
constexpr float VentilatorShadowHalf = 190;
// Glass tubes: bubbles start at z = 32 above (180..240, y0 - 30..y0 + 30) and rise ~240.
constexpr float TubeX = 210;
constexpr std::array<float, 3> TubeY = {-1000, -1200, -800};
constexpr float TubeRadius = 44, TubeBase = 30, TubeTop = 330;
// Smoke outlets in the ceiling around the origin, where the smoke segment emits.
constexpr std::array<std::array<float, 2>, 4> Outlets = {{{0, 140}, {0, -140}, {140, 0}, {-140, 0}}};
constexpr float OutletZ = 440;
constexpr const char* PlainPicture = "labor_feher.jpg";  // named by the untextured material

struct Lamp {
  Vec3 position;
};
const std::array<Lamp, 6> Lamps = {{
    {{-280, -1250, 430}}, {{280, -1300, 430}}, {{-280, -650, 430}},
    {{280, -560, 430}},   {{-300, 150, 430}},  {{300, 200, 430}},
}};

// Baked light: a cool ambient, the ceiling lamps by distance and angle, and darker corners
// near the floor and walls.
Colour LabLight(Vec3 p, Vec3 n) {
  Colour c{0.24f, 0.27f, 0.28f};
  for (const Lamp& lamp : Lamps) {
    const Vec3 toLamp = lamp.position - p;
    const float d2 = Dot(toLamp, toLamp);
    const float facing = std::max(0.0f, Dot(n, Normalised(toLamp)));
    const float k = 0.9f * (0.25f + 0.75f * facing) / (1.0f + d2 / (480.0f * 480.0f));
    c = c + Colour{0.95f, 1.0f, 0.96f} * k;
  }
  const float wall = std::min({p.x - RoomLowX, RoomHighX - p.x, p.y - RoomLowY, RoomHighY - p.y});
  const float corner = 1.0f - 0.22f * std::exp(-std::max(0.0f, wall) / 70.0f) * (1.0f - p.z / RoomTop);
  return c * corner;
}

VertexLight Tinted(Colour tint) {
  return [tint](Vec3 p, Vec3 n) {
    const Colour c = LabLight(p, n);
    return Colour{c.r * tint.r, c.g * tint.g, c.b * tint.b};
  };
}

// --- Pictures ------------------------------------------------------------------------------

// Square tiles with grout; `tiles` per side, tiling seamlessly.
Canvas TilePicture(int pixels, int tiles, Colour a, Colour b, Colour grout, uint32_t seed) {
  Canvas canvas(pixels, pixels);
  FillCanvas(canvas, [&](float px, float py) {
    const float cell = static_cast<float>(pixels) / tiles;
    const int tx = static_cast<int>(px / cell), ty = static_cast<int>(py / cell);
    const float fx = std::fmod(px, cell), fy = std::fmod(py, cell);
    const float edge = std::min({fx, fy, cell - fx, cell - fy});
    const float speck = TileFractal(px / pixels * 16, py / pixels * 16, 16, 3, seed);
    Colour tile = (tx + ty) % 2 ? a : b;
    tile = tile * (0.9f + 0.16f * speck);
    return edge < 2.0f ? grout * (0.9f + 0.2f * speck) : tile;
  });
  return canvas;
}

// Lower wall in tiles, a dark band, plaster above; u repeats along the wall.
Canvas WallPicture() {
  constexpr int Pixels = 256;
  Canvas canvas(Pixels, Pixels);
  FillCanvas(canvas, [&](float px, float py) {
    const float v = 1.0f - py / Pixels;  // 0 at the floor, 1 at the ceiling
    const float speck = TileFractal(px / Pixels * 8, py / Pixels * 8, 8, 4, 81);
    if (v > 0.47f) return MixColour(Rgb(206, 212, 204), Rgb(186, 192, 184), speck);
    if (v > 0.43f) return Rgb(40, 84, 78) * (0.9f + 0.2f * speck);
    const float cell = Pixels / 8.0f, rowHeight = Pixels * 0.43f / 7;
    const float fx = std::fmod(px, cell), fy = std::fmod(v * Pixels, rowHeight);
    const float edge = std::min({fx, cell - fx, fy, rowHeight - fy});
    const Colour tile = MixColour(Rgb(150, 196, 184), Rgb(128, 178, 168), speck);
    return edge < 1.5f ? Rgb(70, 80, 78) : tile;
  });
  return canvas;
}

Canvas MetalPicture(Colour base, uint32_t seed) {
  Canvas canvas(128, 128);
  FillCanvas(canvas, [&](float px, float py) {
    const float brushed = TileFractal(px / 128 * 2, py / 128 * 32, 2, 4, seed);
    return base * (0.82f + 0.3f * brushed);
  });
  return canvas;
}

Canvas WoodPicture(uint32_t seed) {
  Canvas canvas(256, 256);
  FillCanvas(canvas, [&](float px, float py) {
    const float grain = TileFractal(px / 256 * 2, py / 256 * 12, 2, 4, seed);
    const float rings = 0.5f + 0.5f * std::sin(6.2831853f * (py / 256 * 10 + 2.5f * grain));
    return MixColour(Rgb(112, 70, 40), Rgb(160, 108, 64), 0.6f * rings + 0.4f * grain);
  });
  return canvas;
}

// Clear glass: faint tint, more opaque towards the silhouette-like streaks.
Canvas GlassPicture() {
  Canvas canvas(128, 128);
  FillCanvas(canvas, [](float px, float) {
    const float u = px / 128;
    const float streak = std::exp(-std::pow((u - 0.22f) / 0.035f, 2.0f)) + 0.6f * std::exp(-std::pow((u - 0.7f) / 0.02f, 2.0f));
    return MixColour(Rgb(170, 220, 214), Rgb(255, 255, 255), std::min(1.0f, streak));
  });
  for (size_t i = 0; i < canvas.alpha.size(); ++i) {
    const float u = (static_cast<float>(i % 128) + 0.5f) / 128;
    const float streak = std::exp(-std::pow((u - 0.22f) / 0.035f, 2.0f)) + 0.6f * std::exp(-std::pow((u - 0.7f) / 0.02f, 2.0f));
    canvas.alpha[i] = std::min(1.0f, 0.34f + 0.55f * streak);
  }
  return canvas;
}

// Soft round glow on black, for additive light pools.
Canvas GlowPicture() {
  Canvas canvas(128, 128);
  FillCanvas(canvas, [](float px, float py) {
    const float x = (px - 64) / 64, y = (py - 64) / 64;
    const float k = std::pow(std::max(0.0f, 1 - std::sqrt(x * x + y * y)), 2.2f);
    return Colour{k, k, k * 0.95f};
  });
  return canvas;
}

// The blades' shadow: a soft cross of four blades and the hub, black with alpha.
Canvas VentilatorShadowPicture() {
  constexpr int Pixels = 256;
  Canvas canvas(Pixels, Pixels);
  Mask shape(Pixels, Pixels);
  const float scale = Pixels / (2 * VentilatorShadowHalf);
  const float c = Pixels / 2.0f;
  DrawDisc(shape, {c, c}, 26 * scale);
  for (int blade = 0; blade < 4; ++blade) {
    const float a = blade * std::numbers::pi_v<float> / 2;
    const Point inner{c + BladeInner * scale * std::cos(a), c + BladeInner * scale * std::sin(a)};
    const Point outer{c + BladeOuter * 1.05f * scale * std::cos(a), c + BladeOuter * 1.05f * scale * std::sin(a)};
    DrawLine(shape, inner, outer, 2 * BladeHalfWidth * 1.1f * scale);
  }
  BlurMask(shape, 6);
  for (size_t i = 0; i < canvas.alpha.size(); ++i) canvas.alpha[i] = 0.7f * shape.cover[i];
  return canvas;
}

// A wall chart: a grid of coloured element boxes.
Canvas ChartPicture() {
  Canvas canvas(256, 128);
  FillCanvas(canvas, [](float px, float py) {
    const int cx = static_cast<int>(px / 14), cy = static_cast<int>(py / 16);
    const float fx = std::fmod(px, 14), fy = std::fmod(py, 16);
    if (px < 8 || px > 248 || py < 8 || py > 120) return Rgb(236, 232, 220);
    const bool present = cy < 2 ? (cx < 2 || cx > 14) : cy < 4 ? (cx < 2 || cx > 9) : true;
    if (!present || fx < 1.5f || fy < 1.5f) return Rgb(236, 232, 220);
    const std::array<Colour, 5> group = {Rgb(230, 150, 120), Rgb(240, 210, 120), Rgb(150, 200, 230),
                                         Rgb(170, 220, 150), Rgb(210, 170, 220)};
    const Colour box = group[static_cast<size_t>((cx * 7 + cy * 3) % 5)];
    return fy > 5 && fy < 8 && fx > 4 && fx < 10 ? box * 0.45f : box;
  });
  return canvas;
}

bool WriteLabPictures(const std::filesystem::path& out, std::string& error) {
  struct Picture {
    const char* name;
    Canvas canvas;
  };
  const std::array<Picture, 11> pictures = {{
      {"labor_padlo.jpg", TilePicture(256, 4, Rgb(188, 184, 172), Rgb(112, 128, 124), Rgb(64, 66, 62), 82)},
      {"labor_plafon.jpg", TilePicture(128, 2, Rgb(226, 228, 222), Rgb(216, 218, 212), Rgb(150, 152, 150), 83)},
      {"labor_fal.jpg", WallPicture()},
      {"labor_fem.jpg", MetalPicture(Rgb(176, 180, 184), 84)},
      // Opaque (FillCanvas): the blades are drawn blended by their texture's alpha.
      {"labor_lapat.tga", MetalPicture(Rgb(200, 200, 196), 85)},
      {"labor_fa.jpg", WoodPicture(86)},
      {"labor_pult.jpg", MetalPicture(Rgb(62, 66, 70), 87)},
      {"labor_uveg.tga", GlassPicture()},
      {"labor_feny.jpg", GlowPicture()},
      {"labor_ventarnyek.tga", VentilatorShadowPicture()},
      {"labor_tabla.jpg", ChartPicture()},
  }};
  for (const Picture& picture : pictures)
    if (!WriteMaterialPicture(picture.canvas, out, picture.name, error)) return false;
  return true;
}

// --- Geometry ------------------------------------------------------------------------------

struct LabMaterials {
  int floor, ceiling, wall, metal, blade, wood, benchTop, glass, glow, shadow, chart, plain;
};

LabMaterials AddLabMaterials(Scene& scene) {
  LabMaterials m{};
  m.floor = AddMaterial(scene, {"floor", "labor_padlo.jpg"});
  m.ceiling = AddMaterial(scene, {"ceiling", "labor_plafon.jpg"});
  m.wall = AddMaterial(scene, {"wall", "labor_fal.jpg"});
  m.metal = AddMaterial(scene, {"metal", "labor_fem.jpg"});
  m.blade = AddMaterial(scene, {"blade", "labor_lapat.tga"});
  m.wood = AddMaterial(scene, {"wood", "labor_fa.jpg"});
  m.benchTop = AddMaterial(scene, {"bench_top", "labor_pult.jpg"});
  m.glass = AddMaterial(scene, {"glass", "labor_uveg.tga"});
  m.glow = AddMaterial(scene, {"lamp_glow", "labor_feny.jpg", 1, 1, 0.35f});
  m.shadow = AddMaterial(scene, {"ventilator_shadow", "labor_ventarnyek.tga"});
  m.chart = AddMaterial(scene, {"chart", "labor_tabla.jpg"});
  m.plain = AddMaterial(scene, {"painted", PlainPicture, 1, 1, 0, false});
  return m;
}

void AddRoom(Scene& scene, const LabMaterials& m) {
  const float x0 = RoomLowX, x1 = RoomHighX, y0 = RoomLowY, y1 = RoomHighY, z1 = RoomTop;
  constexpr float FloorRepeat = 1.0f / 160, CeilingRepeat = 1.0f / 120, WallRepeat = 1.0f / 200;
  MeshBuilder floor("floor", m.floor, LabLight);
  floor.AddQuadGrid({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, 13, 25, 0, 0, (x1 - x0) * FloorRepeat,
                    (y1 - y0) * FloorRepeat);
  AddObject(scene, floor);
  MeshBuilder ceiling("ceiling", m.ceiling, LabLight);
  ceiling.AddQuadGrid({x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}, {x0, y0, z1}, 6, 12, 0, 0, (x1 - x0) * CeilingRepeat,
                      (y1 - y0) * CeilingRepeat);
  AddObject(scene, ceiling);
  MeshBuilder walls("walls", m.wall, LabLight);
  auto wall = [&](Vec3 a, Vec3 b) {
    const float length = Length(b - a);
    walls.AddQuadGrid(a, b, b + Vec3{0, 0, z1}, a + Vec3{0, 0, z1}, static_cast<int>(length / 110), 5, 0, 0,
                      length * WallRepeat, 1);
  };
  // Counter-clockwise seen from inside.
  wall({x0, y0, 0}, {x1, y0, 0});
  wall({x1, y0, 0}, {x1, y1, 0});
  wall({x1, y1, 0}, {x0, y1, 0});
  wall({x0, y1, 0}, {x0, y0, 0});
  AddObject(scene, walls);

  // Door in the far wall: a wooden leaf in a metal frame, with a handle.
  constexpr float DoorX = -300, DoorHalf = 62, DoorHeight = 250;
  MeshBuilder door("door", m.wood, LabLight);
  door.AddQuad({DoorX + DoorHalf, y1 - 2, 0}, {DoorX - DoorHalf, y1 - 2, 0}, {DoorX - DoorHalf, y1 - 2, DoorHeight},
               {DoorX + DoorHalf, y1 - 2, DoorHeight}, 0, 0, 1, 2);
  AddObject(scene, door);
  MeshBuilder frame("door_frame", m.metal, LabLight);
  frame.AddBox({DoorX - DoorHalf - 10, y1 - 6, 0}, {DoorX - DoorHalf, y1, DoorHeight + 10}, 0.02f, false);
  frame.AddBox({DoorX + DoorHalf, y1 - 6, 0}, {DoorX + DoorHalf + 10, y1, DoorHeight + 10}, 0.02f, false);
  frame.AddBox({DoorX - DoorHalf - 10, y1 - 6, DoorHeight}, {DoorX + DoorHalf + 10, y1, DoorHeight + 10}, 0.02f);
  frame.AddBox({DoorX + DoorHalf - 26, y1 - 12, 120}, {DoorX + DoorHalf - 10, y1 - 2, 126}, 0.05f);
  AddObject(scene, frame);

  // Wall chart on the left wall.
  MeshBuilder chart("chart", m.chart, LabLight);
  chart.AddQuad({x0 + 1, -150, 190}, {x0 + 1, -470, 190}, {x0 + 1, -470, 350}, {x0 + 1, -150, 350}, 0, 0, 1, 1);
  AddObject(scene, chart);
}

void AddFurniture(Scene& scene, const LabMaterials& m) {
  // Benches along the left wall under the flasks: dark top on a metal cabinet.
  MeshBuilder cabinets("bench_cabinets", m.metal, Tinted({0.86f, 0.92f, 0.9f}));
  MeshBuilder tops("bench_tops", m.benchTop, LabLight);
  for (float y : {-1450.0f, -1000.0f}) {
    cabinets.AddBox({RoomLowX, y, 0}, {RoomLowX + 110, y + 400, 88}, 1.0f / 120, false);
    tops.AddBox({RoomLowX, y - 4, 88}, {RoomLowX + 122, y + 404, 96}, 1.0f / 150);
  }
  // A work table in front of the tubes.
  tops.AddBox({340, -1320, 88}, {470, -680, 96}, 1.0f / 150);
  for (float y : {-1310.0f, -700.0f})
    for (float x : {350.0f, 452.0f}) cabinets.AddBox({x, y, 0}, {x + 8, y + 8, 88}, 1.0f / 60, false);
  AddObject(scene, cabinets);
  AddObject(scene, tops);

  // Shelves on the right wall around the smoke area, and a wooden cupboard on the left.
  MeshBuilder shelves("shelves", m.wood, LabLight);
  for (float z : {110.0f, 190.0f, 270.0f}) shelves.AddBox({RoomHighX - 70, -420, z}, {RoomHighX, 300, z + 6}, 1.0f / 200);
  for (float y : {-420.0f, 292.0f}) shelves.AddBox({RoomHighX - 70, y, 0}, {RoomHighX, y + 8, 290}, 1.0f / 200, false);
  shelves.AddBox({RoomLowX, 40, 0}, {RoomLowX + 80, 330, 300}, 1.0f / 150, false);
  AddObject(scene, shelves);
}

// Bottles on the shelves and flasks on the benches: coloured liquid in clear glass.
void AddGlassware(Scene& scene, const LabMaterials& m) {
  const std::array<Colour, 5> liquids = {Colour{0.35f, 0.9f, 0.4f}, Colour{0.95f, 0.45f, 0.2f},
                                         Colour{0.3f, 0.5f, 1.0f}, Colour{0.9f, 0.85f, 0.3f},
                                         Colour{0.8f, 0.3f, 0.75f}};
  MeshBuilder glass("glassware", m.glass, LabLight);
  std::vector<MeshBuilder> liquid;
  for (size_t i = 0; i < liquids.size(); ++i) {
    liquid.emplace_back("liquid" + std::to_string(i), m.plain, Tinted(liquids[i]));
    liquid.back().DropTexCoords();
  }
  int count = 0;
  // Bottles: 6 per shelf board.
  for (float z : {116.0f, 196.0f, 276.0f})
    for (int i = 0; i < 6; ++i) {
      const float y = -380 + i * 118 + 20 * std::sin(z + i);
      const float r = 12 + 4 * ((i + static_cast<int>(z)) % 3);
      const Vec3 base{RoomHighX - 36, y, z};
      liquid[count % liquids.size()].AddCylinder(base, r - 1, r - 1, 30 + r, 6, false, true);
      glass.AddLathe(base, {{r, 0}, {r, 44 + r}, {r * 0.4f, 52 + r}, {r * 0.4f, 62 + r}}, 6);
      ++count;
    }
  // Flasks on the benches: a wide belly and a neck.
  for (int i = 0; i < 8; ++i) {
    const float y = -1420 + i * 105 + (i >= 4 ? 60 : 0);
    const Vec3 base{RoomLowX + 60 + 12 * std::sin(i * 1.7f), y, 96};
    liquid[(count + i) % liquids.size()].AddLathe(base, {{20, 0}, {30, 12}, {24, 26}, {0, 28}}, 7);
    glass.AddLathe(base, {{22, 0}, {34, 14}, {30, 34}, {12, 48}, {9, 80}, {11, 84}}, 7);
  }
  for (MeshBuilder& mesh : liquid) AddObject(scene, mesh);
  AddObject(scene, glass);
}

// Three glass tubes standing on metal feet, with pipes up to the ceiling; the liquid is part
// of the glass (it must not hide the bubbles rising inside).
void AddTubes(Scene& scene, const LabMaterials& m) {
  MeshBuilder feet("tube_feet", m.metal, LabLight);
  MeshBuilder glass("tubes", m.glass, Tinted({0.75f, 1.0f, 0.85f}));
  MeshBuilder glow("tube_glow", m.glow, [](Vec3, Vec3) { return Colour{1, 1, 1}; });
  for (float y : TubeY) {
    const Vec3 base{TubeX, y, 0};
    feet.AddCylinder(base, TubeRadius + 10, TubeRadius + 4, TubeBase, 10, false, true);
    feet.AddCylinder(base + Vec3{0, 0, TubeTop}, TubeRadius + 4, TubeRadius + 4, 14, 10, true, true);
    feet.AddTube(base + Vec3{0, 0, TubeTop + 14}, {TubeX, y, RoomTop}, 7, 6);
    glass.AddCylinder(base + Vec3{0, 0, TubeBase}, TubeRadius, TubeRadius, TubeTop - TubeBase, 10, false, false);
    // A pool of light on the floor under each tube.
    glow.AddQuad(base + Vec3{-90, -90, 0.8f}, base + Vec3{90, -90, 0.8f}, base + Vec3{90, 90, 0.8f},
                 base + Vec3{-90, 90, 0.8f}, 0, 0, 1, 1);
  }
  glow.DropColours();
  AddObject(scene, feet);
  AddObject(scene, glass);
  AddObject(scene, glow);
}

// Pipes along the ceiling and down the walls.
void AddPipes(Scene& scene, const LabMaterials& m) {
  MeshBuilder pipes("pipes", m.metal, Tinted({0.8f, 0.7f, 0.55f}));
  for (float x : {-420.0f, 420.0f}) pipes.AddTube({x, RoomLowY, 420}, {x, RoomHighY, 420}, 8, 6);
  pipes.AddTube({RoomLowX, -1500, 400}, {RoomHighX, -1500, 400}, 10, 6);
  pipes.AddTube({-420, -1500, 400}, {-420, -1500, 0}, 10, 6);
  pipes.AddTube({420, 420, 420}, {420, 420, 0}, 8, 6);
  pipes.AddTube({RoomLowX + 12, -700, 420}, {RoomLowX + 12, -700, 96}, 6, 6);
  AddObject(scene, pipes);
}

// The smoke outlets: short collars in the ceiling joined by a cross of ducts.
void AddOutlets(Scene& scene, const LabMaterials& m) {
  MeshBuilder ducts("smoke_outlets", m.metal, Tinted({0.9f, 0.9f, 0.86f}));
  for (const auto& [x, y] : Outlets) {
    ducts.AddCylinder({x, y, OutletZ - 12}, 24, 20, RoomTop - OutletZ + 12, 8, false, false);
  }
  ducts.AddBox({-130, -12, OutletZ + 2}, {130, 12, RoomTop}, 1.0f / 100, true);
  ducts.AddBox({-12, -130, OutletZ + 2}, {12, 130, RoomTop}, 1.0f / 100, true);
  AddObject(scene, ducts);
  // Dark openings inside the collars.
  MeshBuilder holes("outlet_openings", m.plain, [](Vec3, Vec3) { return Colour{0.06f, 0.06f, 0.06f}; });
  for (const auto& [x, y] : Outlets) holes.AddCylinder({x, y, OutletZ - 4}, 19, 19, 0.1f, 8, true, false);
  holes.DropTexCoords();
  AddObject(scene, holes);
}

// Lamps: bright fittings on the ceiling, each with a soft additive glow below it.
void AddLamps(Scene& scene, const LabMaterials& m) {
  MeshBuilder fittings("lamps", m.plain, [](Vec3 p, Vec3) {
    const float k = p.z < RoomTop - 9 ? 1.0f : 0.6f;
    return Colour{k, k, k * 0.97f};
  });
  MeshBuilder glow("lamp_glows", m.glow, [](Vec3, Vec3) { return Colour{1, 1, 1}; });
  for (const Lamp& lamp : Lamps) {
    const Vec3 p = lamp.position;
    fittings.AddBox({p.x - 90, p.y - 16, RoomTop - 10}, {p.x + 90, p.y + 16, RoomTop}, 0.01f);
    glow.AddQuad({p.x - 140, p.y - 60, RoomTop - 11}, {p.x + 140, p.y - 60, RoomTop - 11},
                 {p.x + 140, p.y + 60, RoomTop - 11}, {p.x - 140, p.y + 60, RoomTop - 11}, 0, 0, 1, 1);
  }
  fittings.DropTexCoords();
  glow.DropColours();
  AddObject(scene, fittings);
  AddObject(scene, glow);
}

// The ventilator: a motor on a shaft (drawn by the scene), four blades and their floor
// shadow (hidden at start-up and drawn, turned, by the laboratory segment).
void AddVentilator(Scene& scene, const LabMaterials& m) {
  MeshBuilder motor("ventilator_motor", m.metal, Tinted({0.7f, 0.72f, 0.75f}));
  motor.AddCylinder({0, VentilatorY, BladeHigh}, 26, 20, 22, 10, true, true);
  motor.AddCylinder({0, VentilatorY, BladeHigh + 22}, 5, 5, RoomTop - BladeHigh - 22, 6, false, false);
  motor.AddCylinder({0, VentilatorY, RoomTop - 6}, 22, 22, 6, 8, true, false);
  AddObject(scene, motor);

  MeshBuilder shadow("ventilator_shadow", m.shadow, [](Vec3, Vec3) { return Colour{1, 1, 1}; });
  const float s = VentilatorShadowHalf;
  shadow.AddQuad({-s, VentilatorY - s, 1}, {s, VentilatorY - s, 1}, {s, VentilatorY + s, 1}, {-s, VentilatorY + s, 1},
                 0, 0, 1, 1);
  shadow.DropColours();
  AddObject(scene, shadow);

  const float w = BladeHalfWidth;
  const std::array<std::array<Vec3, 2>, 4> blades = {{
      {{{BladeInner, VentilatorY - w, BladeLow}, {BladeOuter, VentilatorY + w, BladeHigh}}},
      {{{-w, VentilatorY + BladeInner, BladeLow}, {w, VentilatorY + BladeOuter, BladeHigh}}},
      {{{-BladeOuter, VentilatorY - w, BladeLow}, {-BladeInner, VentilatorY + w, BladeHigh}}},
      {{{-w, VentilatorY - BladeOuter, BladeLow}, {w, VentilatorY - BladeInner, BladeHigh}}},
  }};
  for (int i = 0; i < 4; ++i) {
    MeshBuilder blade("Box" + std::to_string(48 + i), m.blade, Tinted({0.9f, 0.9f, 0.92f}));
    blade.AddBox(blades[i][0], blades[i][1], 1.0f / 160);
    AddObject(scene, blade);
  }
}

// --- Cameras -------------------------------------------------------------------------------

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

const Vec3 Fan{0, VentilatorY, 400};

std::array<std::vector<CameraKey>, 4> PlanLabFlights() {
  constexpr int Step = 98;
  std::array<std::vector<CameraKey>, 4> flights;
  // 1: along the tubes at bench height, looking across them and up to the fan.
  flights[0] = Flight(LabFrames, Step, [](float s) {
    const float y = -1420 + 760 * s;
    return std::pair{Vec3{-60, y, 110 + 40 * s}, Vec3{TubeX, y + 260, 190 + 60 * s}};
  });
  // 2: half a circle under the fan on the side away from the tubes, looking up at it.
  flights[1] = Flight(LabFrames, Step, [](float s) {
    const float a = 1.9f + 2.4f * s;
    return std::pair{Vec3{280 * std::cos(a), VentilatorY + 280 * std::sin(a), 120 + 50 * s}, Fan};
  });
  // 3: a wide view from the back corner, turning from the fan to the smoke outlets.
  flights[2] = Flight(LabFrames, Step, [](float s) {
    const Vec3 eye{-400 + 120 * s, -1480 + 260 * s, 330 - 60 * s};
    return std::pair{eye, Lerp(Vec3{60, -1000, 300}, Vec3{0, 0, 380}, SmoothStep(0.0f, 1.0f, s))};
  });
  // 4: from the door end, under the outlets, towards the tubes and the fan.
  flights[3] = Flight(LabFrames, Step, [](float s) {
    const Vec3 eye{320 - 520 * s, 380 - 200 * s, 240 - 60 * s};
    return std::pair{eye, Vec3{100, -950, 260}};
  });
  return flights;
}

// The smoke camera: far enough back from the outlets that the sinking smoke stays a sensible
// size on screen, drifting slowly sideways.
std::vector<CameraKey> PlanSmokeFlight() {
  return Flight(SmokeFrames, 110, [](float s) {
    const Vec3 eye{-300 + 260 * s, -980 + 60 * std::sin(s * 3.0f), 250 - 30 * s};
    return std::pair{eye, Vec3{20 - 40 * s, 20, 190}};
  });
}

}  // namespace

bool GenerateLabScenes(const std::filesystem::path& out, std::string& error) {
  if (!WriteLabPictures(out, error) || !WritePlainPicture(out, PlainPicture, error)) return false;

  const auto flights = PlanLabFlights();
  Scene lab;
  lab.Name = "cam1";
  const LabMaterials materials = AddLabMaterials(lab);
  AddRoom(lab, materials);
  AddFurniture(lab, materials);
  AddTubes(lab, materials);
  AddPipes(lab, materials);
  AddOutlets(lab, materials);
  AddLamps(lab, materials);
  AddVentilator(lab, materials);
  AddGlassware(lab, materials);
  SetCamera(lab, FieldOfView, NearPlane, FarPlane, flights[1]);
  if (!WriteSceneFile(lab, out, "cam1.3dv", error)) return false;

  for (int i = 0; i < 4; ++i) {
    Scene camera;
    camera.Name = "laborcam" + std::to_string(i + 1);
    SetCamera(camera, FieldOfView, NearPlane, FarPlane, flights[i]);
    if (!WriteSceneFile(camera, out, camera.Name + ".3dv", error)) return false;
  }
  Scene smoke;
  smoke.Name = "cam2";
  SetCamera(smoke, FieldOfView, NearPlane, FarPlane, PlanSmokeFlight());
  return WriteSceneFile(smoke, out, "cam2.3dv", error);
}
