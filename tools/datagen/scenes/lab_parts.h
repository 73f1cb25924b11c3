// The laboratory: a tiled room with benches of flasks, shelves of bottles, a control cabinet,
// a terminal, gas bottles, pipes and a door, lit by ceiling lamps, a light well over the
// ventilator and the glow of the tubes (all baked into the vertex colours, with shadows of
// the furniture); a ceiling ventilator whose blades and floor shadow the laboratory segment
// turns itself; three tall glass tubes that the bubbles rise in; four smoke outlets in the
// ceiling; and the camera flights over it.
//
// Units: scene units, z up; floor at z = 0, ceiling at RoomTop. Camera frames
// 0..LabFlightFrames and 0..SmokeFlightFrames for the smoke camera. Clip distances in units of
// 10000 scene units (the renderer's world scale). Field of view: vertical, radians.
//
// The laboratory's sources share this header: the room's layout, the baked light
// (lab_light.cpp), the pictures (lab_pictures.cpp), the geometry (lab_geometry.cpp) and the
// camera flights (lab_cameras.cpp); lab_scene.cpp writes the scene files.
#pragma once

#include <array>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "scene_mesh.h"
#include "segments/data_set.h"

inline constexpr float Pi = std::numbers::pi_v<float>;
inline constexpr float RoomLowX = -520, RoomHighX = 520, RoomLowY = -1560, RoomHighY = 480, RoomTop = 450;
inline constexpr float NearPlane = 0.0006f;  // 6 scene units
inline constexpr float FarPlane = 0.35f;     // 3500 scene units: the room's diagonal and more

// The ventilator turns about the segment's axis (x = 0, y = VentilatorAxisY, data_set.h),
// under a round light well in the ceiling that throws its shadow on the floor.
inline constexpr float BladeLow = 402, BladeHigh = 406, BladeInner = 24, BladeOuter = 172, BladeHalfWidth = 18;
inline constexpr float VentilatorShadowHalf = 190;
inline constexpr float WellRadius = 200;
// Glass tubes at (TubeX, TubeY[k]) (data_set.h): bubbles start at z = 32 within 30 units of
// the axis and rise ~240.
inline constexpr float TubeRadius = 44, TubeBase = 30, TubeTop = 330, LiquidTop = 300;
// Smoke outlets in the ceiling round the origin, where the smoke segment emits: SmokeOutlets
// at OutletZ (data_set.h).
// Furniture that the baked light must go round.
inline constexpr float BenchDepth = 122, BenchHeight = 96;
inline constexpr std::array<float, 2> BenchY = {-1450, -1000};  // each bench runs 400 units from here
inline constexpr float TableLowX = 340, TableHighX = 470, TableLowY = -1320, TableHighY = -680;
inline constexpr float DoorX = -300, DoorHalf = 62, DoorHeight = 250;
inline constexpr const char* PlainPicture = "labor_feher.jpg";  // named by the untextured material

// --- Baked light (lab_light.cpp) ---

// A light: `reach` is the distance at which it falls to half; `cone` > 0 narrows it to a
// downward beam (the exponent of the cosine from straight down). `fitting`: draw a ceiling
// lamp for it.
struct Light {
  Vec3 position;
  Colour colour;
  float reach;
  float cone;
  bool fitting;
};
inline const Colour Warm{1.0f, 0.84f, 0.6f}, Cool{0.78f, 0.9f, 1.0f}, TubeGreen{0.15f, 0.95f, 0.65f};
extern const std::array<Light, 14> Lights;

// The baked light at a surface point with unit normal n.
Colour LabLight(Vec3 p, Vec3 n);
// The baked light times a colour, and a fixed colour regardless of the light.
VertexLight Tinted(Colour tint);
VertexLight Unlit(Colour colour);

// --- Pictures (lab_pictures.cpp) ---

// Writes every picture the laboratory's materials name into out/texture/.
bool WriteLabPictures(const std::filesystem::path& out, std::string& error);

// --- Geometry (lab_geometry.cpp) ---

// The materials and every object of the room, in the order the scene file keeps them.
void AddLabGeometry(Scene& lab);

// --- Cameras (lab_cameras.cpp) ---

struct LabFlight {
  float fieldOfView;
  std::vector<CameraKey> keys;
};

// The segment cuts between the flights: 2 and 4 hold for seconds at a time, 1 and 3 flash
// up for a fifth of a second (3 also holds over the last second and a half), so every
// glimpse of a flight shows a different part of it.
std::array<LabFlight, 4> PlanLabFlights();
// The smoke camera: far enough back from the outlets that the sinking smoke stays a sensible
// size on screen, drifting slowly sideways.
std::vector<CameraKey> PlanSmokeFlight();
inline constexpr float SmokeFieldOfView = 1.0f;
