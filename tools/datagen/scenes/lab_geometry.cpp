// The laboratory's geometry: the room, its furniture, glassware, tubes, pipes, outlets, lamps
// and the ventilator.
#include <cmath>
#include <string>

#include "lab_parts.h"

namespace {

struct LabMaterials {
  int floor, ceiling, wall, metal, blade, wood, benchTop, glass, glow, shadow, chart, plain;
  int well, beam, liquid, panel, terminal, clock, grate, paint, sinkTiles;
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
  m.well = AddMaterial(scene, {"light_well", "labor_akna.jpg", 1, 1, 1.0f});
  m.beam = AddMaterial(scene, {"light_beam", "labor_sugar.jpg", 1, 1, 0.16f});
  m.liquid = AddMaterial(scene, {"tube_liquid", "labor_folyadek.jpg", 1, 1, 0.4f});
  m.panel = AddMaterial(scene, {"control_panel", "labor_panel.jpg"});
  m.terminal = AddMaterial(scene, {"terminal", "labor_monitor.jpg"});
  m.clock = AddMaterial(scene, {"clock", "labor_ora.jpg"});
  m.grate = AddMaterial(scene, {"grate", "labor_racs.jpg"});
  m.paint = AddMaterial(scene, {"paint", "labor_festek.jpg"});
  m.sinkTiles = AddMaterial(scene, {"splash_tiles", "labor_csempe.jpg"});
  return m;
}

// A flat disc facing `normal` (a fan of `sides` triangles); the picture's circle maps onto it
// with u along `across`.
void AddDisc(MeshBuilder& mesh, Vec3 centre, Vec3 normal, Vec3 across, float radius, int sides) {
  const Vec3 up = Cross(normal, across);
  const int middle = mesh.AddVertex(centre, normal, 0.5f, 0.5f);
  const int first = middle + 1;
  for (int i = 0; i < sides; ++i) {
    const float a = 2 * Pi * static_cast<float>(i) / sides;
    mesh.AddVertex(centre + across * (radius * std::cos(a)) + up * (radius * std::sin(a)), normal,
                   0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
  }
  for (int i = 0; i < sides; ++i) mesh.AddTriangle(middle, first + i, first + (i + 1) % sides);
}

void AddRoom(Scene& scene, const LabMaterials& m) {
  const float x0 = RoomLowX, x1 = RoomHighX, y0 = RoomLowY, y1 = RoomHighY, z1 = RoomTop;
  constexpr float FloorRepeat = 1.0f / 160, CeilingRepeat = 1.0f / 120, WallRepeat = 1.0f / 200;
  MeshBuilder floor("floor", m.floor, LabLight);
  floor.AddQuadGrid({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, 13, 25, 0, 0, (x1 - x0) * FloorRepeat,
                    (y1 - y0) * FloorRepeat);
  AddObject(scene, floor);
  MeshBuilder ceiling("ceiling", m.ceiling, LabLight);
  ceiling.AddQuadGrid({x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}, {x0, y0, z1}, 8, 16, 0, 0, (x1 - x0) * CeilingRepeat,
                      (y1 - y0) * CeilingRepeat);
  AddObject(scene, ceiling);
  MeshBuilder walls("walls", m.wall, LabLight);
  auto wall = [&](Vec3 a, Vec3 b) {
    const float length = Length(b - a);
    walls.AddQuadGrid(a, b, b + Vec3{0, 0, z1}, a + Vec3{0, 0, z1}, static_cast<int>(length / 100), 5, 0, 0,
                      length * WallRepeat, 1);
  };
  // Counter-clockwise seen from inside.
  wall({x0, y0, 0}, {x1, y0, 0});
  wall({x1, y0, 0}, {x1, y1, 0});
  wall({x1, y1, 0}, {x0, y1, 0});
  wall({x0, y1, 0}, {x0, y0, 0});
  AddObject(scene, walls);

  // Door in the far wall: a wooden leaf in a metal frame, with a handle; a red lamp above.
  MeshBuilder door("door", m.wood, LabLight);
  door.AddQuadGrid({DoorX - DoorHalf, y1 - 2, 0}, {DoorX + DoorHalf, y1 - 2, 0}, {DoorX + DoorHalf, y1 - 2, DoorHeight},
                   {DoorX - DoorHalf, y1 - 2, DoorHeight}, 1, 3, 0, 0, 1, 2);
  AddObject(scene, door);
  MeshBuilder frame("door_frame", m.metal, LabLight);
  frame.AddBox({DoorX - DoorHalf - 10, y1 - 6, 0}, {DoorX - DoorHalf, y1, DoorHeight + 10}, 0.02f, false);
  frame.AddBox({DoorX + DoorHalf, y1 - 6, 0}, {DoorX + DoorHalf + 10, y1, DoorHeight + 10}, 0.02f, false);
  frame.AddBox({DoorX - DoorHalf - 10, y1 - 6, DoorHeight}, {DoorX + DoorHalf + 10, y1, DoorHeight + 10}, 0.02f);
  frame.AddBox({DoorX + DoorHalf - 26, y1 - 12, 120}, {DoorX + DoorHalf - 10, y1 - 2, 126}, 0.05f);
  AddObject(scene, frame);
  MeshBuilder doorLamp("door_lamp", m.plain, Unlit({1.0f, 0.3f, 0.15f}));
  doorLamp.AddBox({DoorX - 16, y1 - 14, DoorHeight + 30}, {DoorX + 16, y1, DoorHeight + 50}, 0.01f);
  doorLamp.DropTexCoords();
  AddObject(scene, doorLamp);
  MeshBuilder doorGlow("door_lamp_glow", m.glow, Unlit({1.0f, 0.25f, 0.1f}));
  doorGlow.AddQuad({DoorX + 90, y1 - 15, DoorHeight - 50}, {DoorX - 90, y1 - 15, DoorHeight - 50},
                   {DoorX - 90, y1 - 15, DoorHeight + 130}, {DoorX + 90, y1 - 15, DoorHeight + 130}, 0, 0, 1, 1);
  AddObject(scene, doorGlow);

  // Wall chart on the left wall, a clock over the door wall.
  MeshBuilder chart("chart", m.chart, LabLight);
  chart.AddQuad({x0 + 1, -470, 190}, {x0 + 1, -150, 190}, {x0 + 1, -150, 350}, {x0 + 1, -470, 350}, 0, 0, 1, 1);
  AddObject(scene, chart);
  MeshBuilder clock("clock", m.clock, LabLight);
  AddDisc(clock, {80, y1 - 2, 330}, {0, -1, 0}, {1, 0, 0}, 34, 14);
  AddObject(scene, clock);

  // A drain grate in the floor under the smoke outlets.
  MeshBuilder grate("drain", m.grate, LabLight);
  grate.AddQuad({-70, -70, 0.6f}, {70, -70, 0.6f}, {70, 70, 0.6f}, {-70, 70, 0.6f}, 0, 0, 1, 1);
  AddObject(scene, grate);
}

void AddFurniture(Scene& scene, const LabMaterials& m) {
  // Benches along the left wall under the flasks: dark top on a metal cabinet, white tiles
  // on the wall behind.
  MeshBuilder cabinets("bench_cabinets", m.metal, Tinted({0.86f, 0.92f, 0.9f}));
  MeshBuilder tops("bench_tops", m.benchTop, LabLight);
  MeshBuilder splash("splash_tiles", m.sinkTiles, LabLight);
  for (float y : BenchY) {
    cabinets.AddBox({RoomLowX, y, 0}, {RoomLowX + 110, y + 400, 88}, 1.0f / 120, false);
    tops.AddBox({RoomLowX, y - 4, 88}, {RoomLowX + BenchDepth, y + 404, BenchHeight}, 1.0f / 150);
    splash.AddQuadGrid({RoomLowX + 1, y - 4, BenchHeight}, {RoomLowX + 1, y + 404, BenchHeight},
                       {RoomLowX + 1, y + 404, 200}, {RoomLowX + 1, y - 4, 200}, 4, 1, 0, 0, 408.0f / 104, 1);
  }
  // A work table behind the tubes.
  tops.AddBox({TableLowX, TableLowY, 88}, {TableHighX, TableHighY, 96}, 1.0f / 150);
  for (float y : {TableLowY + 10, TableHighY - 20})
    for (float x : {TableLowX + 10, TableHighX - 18}) cabinets.AddBox({x, y, 0}, {x + 8, y + 8, 88}, 1.0f / 60, false);
  AddObject(scene, cabinets);
  AddObject(scene, tops);
  AddObject(scene, splash);

  // Shelves on the right wall around the smoke area, and a wooden cupboard on the left.
  MeshBuilder shelves("shelves", m.wood, LabLight);
  for (float z : {110.0f, 190.0f, 270.0f}) shelves.AddBox({RoomHighX - 70, -420, z}, {RoomHighX, 300, z + 6}, 1.0f / 200);
  for (float y : {-420.0f, 292.0f}) shelves.AddBox({RoomHighX - 70, y, 0}, {RoomHighX, y + 8, 290}, 1.0f / 200, false);
  shelves.AddBox({RoomLowX, 40, 0}, {RoomLowX + 80, 330, 300}, 1.0f / 150, false);
  AddObject(scene, shelves);

  // The control cabinet against the back wall: painted steel with the panel on its front.
  MeshBuilder cabinet("control_cabinet", m.paint, Tinted({0.45f, 0.55f, 0.65f}));
  cabinet.AddBox({40, RoomLowY, 0}, {280, RoomLowY + 50, 250}, 1.0f / 100, false);
  AddObject(scene, cabinet);
  MeshBuilder panel("control_panel", m.panel, [](Vec3 p, Vec3 n) { return LabLight(p, n) * 0.6f + Colour{0.5f, 0.5f, 0.55f}; });
  panel.AddQuad({272, RoomLowY + 51, 20}, {48, RoomLowY + 51, 20}, {48, RoomLowY + 51, 240}, {272, RoomLowY + 51, 240}, 0,
                0, 1, 1);
  AddObject(scene, panel);

  // A terminal on the first bench, facing the room.
  constexpr float TerminalY = -1115;
  MeshBuilder casing("terminal_casing", m.paint, Tinted({0.85f, 0.82f, 0.72f}));
  casing.AddBox({-505, TerminalY - 36, BenchHeight}, {-445, TerminalY + 36, BenchHeight + 62}, 1.0f / 60);
  casing.AddBox({-436, TerminalY - 30, BenchHeight}, {-408, TerminalY + 30, BenchHeight + 4}, 1.0f / 60);
  AddObject(scene, casing);
  MeshBuilder screen("terminal_screen", m.terminal, Unlit({1, 1, 1}));
  screen.AddQuad({-444, TerminalY - 30, BenchHeight + 8}, {-444, TerminalY + 30, BenchHeight + 8},
                 {-444, TerminalY + 30, BenchHeight + 56}, {-444, TerminalY - 30, BenchHeight + 56}, 0, 0, 1, 1);
  AddObject(scene, screen);

  // Gas bottles in the back right corner, chained to the wall.
  const std::array<std::pair<Vec3, Colour>, 3> bottles = {{
      {{480, -1500, 0}, {0.75f, 0.16f, 0.12f}},
      {{478, -1440, 0}, {0.2f, 0.35f, 0.75f}},
      {{430, -1505, 0}, {0.25f, 0.55f, 0.3f}},
  }};
  for (size_t i = 0; i < bottles.size(); ++i) {
    const auto& [base, colour] = bottles[i];
    MeshBuilder bottle("gas_bottle" + std::to_string(i), m.paint, Tinted(colour));
    bottle.AddLathe(base, {{24, 0}, {24, 180}, {18, 200}, {7, 208}, {7, 222}}, 9);
    AddObject(scene, bottle);
  }
}

// Bottles on the shelves and flasks on the benches: coloured liquid in clear glass.
void AddGlassware(Scene& scene, const LabMaterials& m) {
  const std::array<Colour, 5> liquids = {Colour{0.35f, 0.9f, 0.4f}, Colour{0.95f, 0.45f, 0.2f},
                                         Colour{0.3f, 0.5f, 1.0f}, Colour{0.9f, 0.85f, 0.3f},
                                         Colour{0.8f, 0.3f, 0.75f}};
  MeshBuilder glass("glassware", m.glass, LabLight);
  std::vector<MeshBuilder> liquid;
  for (size_t i = 0; i < liquids.size(); ++i) {
    // The liquid glows a little in its own colour, so it reads in the dark parts of the room.
    liquid.emplace_back("liquid" + std::to_string(i), m.plain, [tint = liquids[i]](Vec3 p, Vec3 n) {
      const Colour c = LabLight(p, n);
      return Colour{tint.r * (c.r + 0.25f), tint.g * (c.g + 0.25f), tint.b * (c.b + 0.25f)};
    });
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
  // Flasks on the benches (a wide belly and a neck), leaving room for the terminal.
  for (float y : {-1410.0f, -1320.0f, -1230.0f, -950.0f, -850.0f, -760.0f, -650.0f}) {
    const Vec3 base{RoomLowX + 60 + 12 * std::sin(y * 0.017f), y, BenchHeight};
    liquid[static_cast<size_t>(count++) % liquids.size()].AddLathe(base, {{20, 0}, {30, 12}, {24, 26}, {0, 28}}, 7);
    glass.AddLathe(base, {{22, 0}, {34, 14}, {30, 34}, {12, 48}, {9, 80}, {11, 84}}, 7);
  }
  for (MeshBuilder& mesh : liquid) AddObject(scene, mesh);
  AddObject(scene, glass);
}

// Three glass tubes standing on metal feet, with pipes up to the ceiling. The liquid glows
// (additive, drawn before the glass) so the bubbles rising inside still show through it.
void AddTubes(Scene& scene, const LabMaterials& m) {
  MeshBuilder feet("tube_feet", m.metal, LabLight);
  MeshBuilder liquid("tube_liquid", m.liquid, Unlit({0.8f, 1.0f, 0.9f}));
  MeshBuilder glass("tubes", m.glass, Tinted({0.75f, 1.0f, 0.85f}));
  MeshBuilder glow("tube_glow", m.glow, Unlit(TubeGreen));
  for (float y : TubeY) {
    const Vec3 base{TubeX, y, 0};
    feet.AddCylinder(base, TubeRadius + 10, TubeRadius + 4, TubeBase, 10, false, true);
    feet.AddCylinder(base + Vec3{0, 0, TubeTop}, TubeRadius + 4, TubeRadius + 4, 14, 10, true, true);
    feet.AddTube(base + Vec3{0, 0, TubeTop + 14}, {TubeX, y, RoomTop}, 7, 6);
    liquid.AddCylinder(base + Vec3{0, 0, TubeBase}, TubeRadius - 3, TubeRadius - 3, LiquidTop - TubeBase, 10, false,
                       true);
    glass.AddCylinder(base + Vec3{0, 0, TubeBase}, TubeRadius, TubeRadius, TubeTop - TubeBase, 10, false, false);
    // A pool of green light on the floor round each tube.
    glow.AddQuad(base + Vec3{-110, -110, 0.8f}, base + Vec3{110, -110, 0.8f}, base + Vec3{110, 110, 0.8f},
                 base + Vec3{-110, 110, 0.8f}, 0, 0, 1, 1);
  }
  AddObject(scene, feet);
  AddObject(scene, liquid);
  AddObject(scene, glass);
  AddObject(scene, glow);
}

// Pipes along the ceiling and down the walls.
void AddPipes(Scene& scene, const LabMaterials& m) {
  MeshBuilder pipes("pipes", m.metal, Tinted({0.8f, 0.7f, 0.55f}));
  for (float x : {-440.0f, 440.0f}) pipes.AddTube({x, RoomLowY, 420}, {x, RoomHighY, 420}, 8, 6);
  pipes.AddTube({RoomLowX, -1530, 400}, {RoomHighX, -1530, 400}, 10, 6);
  pipes.AddTube({-440, -1530, 400}, {-440, -1530, 0}, 10, 6);
  pipes.AddTube({440, 440, 420}, {440, 440, 0}, 8, 6);
  pipes.AddTube({RoomLowX + 12, -1025, 420}, {RoomLowX + 12, -1025, BenchHeight}, 6, 6);
  pipes.AddTube({300, -1530, 400}, {300, -1530, 250}, 6, 6);  // into the control cabinet
  AddObject(scene, pipes);
}

// The smoke outlets: short collars in the ceiling joined by a cross of ducts.
void AddOutlets(Scene& scene, const LabMaterials& m) {
  MeshBuilder ducts("smoke_outlets", m.metal, Tinted({0.9f, 0.9f, 0.86f}));
  for (const auto& [x, y] : SmokeOutlets) {
    ducts.AddCylinder({x, y, OutletZ - 12}, 24, 20, RoomTop - OutletZ + 12, 8, false, false);
  }
  ducts.AddBox({-130, -12, OutletZ + 2}, {130, 12, RoomTop}, 1.0f / 100, true);
  ducts.AddBox({-12, -130, OutletZ + 2}, {12, 130, RoomTop}, 1.0f / 100, true);
  AddObject(scene, ducts);
  // Dark openings inside the collars.
  MeshBuilder holes("outlet_openings", m.plain, Unlit({0.03f, 0.03f, 0.03f}));
  for (const auto& [x, y] : SmokeOutlets) holes.AddCylinder({x, y, OutletZ - 4}, 19, 19, 0.1f, 8, true, false);
  holes.DropTexCoords();
  AddObject(scene, holes);
}

// Lamps: bright fittings on the ceiling, each with a soft additive glow below it.
void AddLamps(Scene& scene, const LabMaterials& m) {
  MeshBuilder fittings("lamps", m.plain, [](Vec3 p, Vec3) {
    const float k = p.z < RoomTop - 9 ? 1.0f : 0.35f;
    return Colour{k, k, k * 0.95f};
  });
  MeshBuilder glow("lamp_glows", m.glow, Unlit({1, 0.95f, 0.85f}));
  for (const Light& lamp : Lights) {
    if (!lamp.fitting) continue;
    const Vec3 p = lamp.position;
    fittings.AddBox({p.x - 90, p.y - 16, RoomTop - 10}, {p.x + 90, p.y + 16, RoomTop}, 0.01f);
    glow.AddQuad({p.x - 150, p.y - 70, RoomTop - 11}, {p.x + 150, p.y - 70, RoomTop - 11},
                 {p.x + 150, p.y + 70, RoomTop - 11}, {p.x - 150, p.y + 70, RoomTop - 11}, 0, 0, 1, 1);
  }
  fittings.DropTexCoords();
  AddObject(scene, fittings);
  AddObject(scene, glow);
}

// The ventilator: a motor on a shaft under the light well (drawn by the scene) and a faint
// beam of light down to the floor; four blades and their floor shadow (hidden at start-up
// and drawn, turned, by the laboratory segment).
void AddVentilator(Scene& scene, const LabMaterials& m) {
  MeshBuilder motor("ventilator_motor", m.metal, Tinted({0.7f, 0.72f, 0.75f}));
  motor.AddCylinder({0, VentilatorAxisY, BladeHigh}, 26, 20, 22, 10, true, true);
  motor.AddCylinder({0, VentilatorAxisY, BladeHigh + 22}, 5, 5, RoomTop - BladeHigh - 22, 6, false, false);
  motor.AddCylinder({0, VentilatorAxisY, RoomTop - 14}, WellRadius + 4, WellRadius + 4, 14, 16, false, false);
  AddObject(scene, motor);

  MeshBuilder well("light_well", m.well, Unlit({1, 1, 1}));
  AddDisc(well, {0, VentilatorAxisY, RoomTop - 1}, {0, 0, -1}, {1, 0, 0}, WellRadius, 16);
  AddObject(scene, well);
  MeshBuilder beam("light_beam", m.beam, Unlit({1, 1, 1}));
  beam.AddLathe({0, VentilatorAxisY, 0}, {{WellRadius + 50, 0}, {WellRadius - 10, RoomTop - 14}}, 14);
  AddObject(scene, beam);

  MeshBuilder shadow(VentilatorShadowObject, m.shadow, Unlit({1, 1, 1}));
  const float s = VentilatorShadowHalf;
  shadow.AddQuad({-s, VentilatorAxisY - s, 1}, {s, VentilatorAxisY - s, 1}, {s, VentilatorAxisY + s, 1}, {-s, VentilatorAxisY + s, 1},
                 0, 0, 1, 1);
  shadow.DropColours();
  AddObject(scene, shadow);

  const float w = BladeHalfWidth;
  const std::array<std::array<Vec3, 2>, 4> blades = {{
      {{{BladeInner, VentilatorAxisY - w, BladeLow}, {BladeOuter, VentilatorAxisY + w, BladeHigh}}},
      {{{-w, VentilatorAxisY + BladeInner, BladeLow}, {w, VentilatorAxisY + BladeOuter, BladeHigh}}},
      {{{-BladeOuter, VentilatorAxisY - w, BladeLow}, {-BladeInner, VentilatorAxisY + w, BladeHigh}}},
      {{{-w, VentilatorAxisY - BladeOuter, BladeLow}, {w, VentilatorAxisY - BladeInner, BladeHigh}}},
  }};
  for (int i = 0; i < 4; ++i) {
    // Seen against the light well from below: dark undersides, lit edges.
    MeshBuilder blade(VentilatorBladeObjects[i], m.blade, [](Vec3 p, Vec3 n) {
      return n.z < -0.5f ? Colour{0.16f, 0.17f, 0.19f} : LabLight(p, n) * 0.8f;
    });
    blade.AddBox(blades[i][0], blades[i][1], 1.0f / 160);
    AddObject(scene, blade);
  }
}
}  // namespace

void AddLabGeometry(Scene& lab) {
  const LabMaterials materials = AddLabMaterials(lab);
  AddRoom(lab, materials);
  AddFurniture(lab, materials);
  AddTubes(lab, materials);
  AddPipes(lab, materials);
  AddOutlets(lab, materials);
  AddLamps(lab, materials);
  AddVentilator(lab, materials);
  AddGlassware(lab, materials);
}
