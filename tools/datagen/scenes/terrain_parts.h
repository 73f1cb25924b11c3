// The landscape: a valley with a lake between hills and a ridge, under a sky box, with trees,
// drifting balloons, a flock of birds and glints on the water; its shadow layer; and the
// five camera flights over it.
//
// Units: scene units, z up; the ground spans -TerrainHalf..TerrainHalf in x and y, water at
// z = 0. Animation frames 0..TerrainFlightFrames (38 ms each in the flight). Clip distances of the
// camera scenes are in units of 10000 scene units (the renderer's world scale).
//
// The landscape's sources share this header: the sky box (terrain_sky.cpp), the ground, the
// water, the shadow layer and the daylight (terrain_ground.cpp), the trees and bushes
// (terrain_plants.cpp), the balloons, birds and glints (terrain_animated.cpp) and the camera
// flights (terrain_cameras.cpp); terrain_scene.cpp writes the scene files.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "scene_mesh.h"
#include "segments/data_set.h"
#include "terrain_shape.h"

inline constexpr float FieldOfView = 0.95f;      // radians, vertical
inline constexpr float NearPlane = 0.0012f;      // 12 scene units
inline constexpr float FarPlane = 1.6f;          // 16000 scene units: the far corners of the sky box
inline constexpr float SkyHalf = 7000.0f;        // half the edge of the sky box
inline constexpr float SkyCentreZ = 150.0f;
inline constexpr int SkyPixels = 512;
inline constexpr int GroundTiles = 4;            // ground objects (and pictures) per side
inline constexpr int GroundTilePixels = 256;
inline constexpr int ShadowPixels = 512;
inline constexpr int WaterCells = 4;             // the water plane is split for its vertex colours
inline constexpr const char* PlainPicture = "terep_feher.jpg";  // named by the untextured materials

inline const Vec3 SunDirection = Normalised({-0.45f, -0.62f, 0.64f});  // towards the sun

// --- Daylight, ground, water and shadow layer (terrain_ground.cpp) ---

// Baked daylight: a cool sky ambient plus a warm sun by the angle of the surface; slopes
// turned from the sun fall to about a third of the light of those facing it.
Colour Daylight(Vec3 position, Vec3 normal);
// Fraction of the sun's light that reaches the surface at (x, y): rays are cast towards the
// sun over the ground mesh, four per point for a soft edge.
float SunReach(const TerrainShape& shape, float x, float y);
// One ground object per tile with its own picture.
bool AddGround(Scene& scene, const TerrainShape& shape, const std::filesystem::path& out, std::string& error);
bool AddWater(Scene& scene, const std::filesystem::path& out, std::string& error);
// The shadows the hills cast, as one picture over the whole ground (the shadow scene).
bool AddShadowLayer(Scene& scene, const TerrainShape& shape, const std::filesystem::path& out, std::string& error);

// --- Sky box (terrain_sky.cpp) ---

bool WriteSkyFaces(const std::filesystem::path& out, std::string& error);
void AddSkyBox(Scene& scene);

// --- Trees and bushes (terrain_plants.cpp) ---

bool WritePlantPicture(const std::filesystem::path& out, std::string& error);
struct Plant {
  Vec3 base;
  int kind;
  float height;
};
// Places plants on gentle grassy ground above the shore, in groves, clear of the corridors
// that low camera flights need.
std::vector<Plant> PlacePlants(const TerrainShape& shape, const std::vector<std::pair<Vec3, float>>& keepClear);
void AddPlants(Scene& scene, const TerrainShape& shape, const std::vector<Plant>& plants);

// --- Animated things (terrain_animated.cpp) ---

struct Balloon {
  Vec3 start, drift;  // position at frame 0, and the whole path's offset by the last frame
  int pattern;
};
extern const std::array<Balloon, 3> Balloons;
// Where balloon b is at a frame: a slow drift with a gentle sway.
Vec3 BalloonPosition(const Balloon& b, int frame);
bool WriteBalloonPicture(const std::filesystem::path& out, std::string& error);
void AddBalloons(Scene& scene);
// A flock crossing the valley in a straight line (objects only move, they never turn).
void AddBirds(Scene& scene);
bool WriteGlintPicture(const std::filesystem::path& out, std::string& error);
// Sun glints on the lake: additive sparkles drifting slowly over the water.
void AddGlints(Scene& scene, const TerrainShape& shape);

// --- Camera flights (terrain_cameras.cpp) ---

// The five flights, keyed every few frames from 0 to TerrainFlightFrames.
std::array<std::vector<CameraKey>, 5> PlanFlights(const TerrainShape& shape);
// Points under the flights where the eye passes low enough to touch a tree, with the
// corridor's half-width: plants stay out of these circles.
std::vector<std::pair<Vec3, float>> LowCorridors(const TerrainShape& shape,
                                                 const std::array<std::vector<CameraKey>, 5>& flights);
