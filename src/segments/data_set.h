// The contract between the segments and their data set: the facts that the player, the
// generator (tools/datagen) and the tests share. File names, counts, the length of the
// camera flights, the fixed camera of the greetings, the positions and object names the
// segments rely on; the times are the timeline's (segments/timeline.h). Header only and free
// of GL, so the generator includes it.
//
// Units: scene units with z up; scene frames of the segment's own rate; camera and picture
// numbers count from 1, as the files are numbered.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "scene/scene_model.h"

// Animation frames each camera flight spans: its segments' windows at their frame rates fit
// in (segments/segment_ramps.h checks it).
inline constexpr int TerrainFlightFrames = 990;
inline constexpr int LabFlightFrames = 980;
inline constexpr int SmokeFlightFrames = 990;

// --- Files ---------------------------------------------------------------------------------
// The data folder holds the soundtrack, the scenes' folder and the pictures' folder; the
// names below are relative to those folders.

inline constexpr const char* SoundtrackFile = "music.mp3";
inline constexpr const char* SceneFolder = "3ddata";
inline constexpr const char* PictureFolder = "texture";

inline constexpr int TerrainCameraSceneCount = 5;  // "terep1cam.3dv" .. "terep5cam.3dv"
inline constexpr const char* TerrainSceneFile = "terep.3dv";
inline constexpr const char* TerrainShadowSceneFile = "terep_SHADOWMAP.3dv";
inline constexpr const char* LabSceneFile = "cam1.3dv";
inline constexpr int LabCameraSceneCount = 4;      // "laborcam1.3dv" .. "laborcam4.3dv"
inline constexpr const char* SmokeCameraSceneFile = "cam2.3dv";
inline constexpr const char* GreetingsSceneFile = "greets.3dv";

inline std::string TerrainCameraSceneFile(int number) { return "terep" + std::to_string(number) + "cam.3dv"; }
inline std::string LabCameraSceneFile(int number) { return "laborcam" + std::to_string(number) + ".3dv"; }

inline constexpr const char* LoadingPicture = "load.jpg";
inline constexpr const char* BorderPicture = "border.jpg";
inline constexpr const char* BubblePicture = "buborek.tga";
inline constexpr const char* SmokePicture = "fust.tga";
inline constexpr const char* GroupLogoPicture = "tollervanquis.jpg";
inline constexpr const char* TitlePicture = "vantrelline.jpg";
inline constexpr const char* CornerLogoPicture = "corner_logo.jpg";
inline constexpr const char* LensPicture = "lens.tga";
inline constexpr const char* DoctorPicture = "doktorbacsi.jpg";
inline constexpr const char* GlasswarePicture = "uvegek.jpg";
inline constexpr const char* CreditsPicture = "credits.jpg";
inline constexpr const char* GridPicture = "texture.tga";
inline constexpr const char* GreetingsPicture = "greets.tga";

// The turning brain of the frame overlay, one picture per step of a half turn.
inline constexpr int BrainFrameCount = 30;
inline std::string BrainFramePicture(int number) {  // "agy01.jpg" .. "agy30.jpg"
  char name[16];
  std::snprintf(name, sizeof name, "agy%02d.jpg", number);
  return name;
}

// The sky box's faces among the terrain's material pictures: front, back, right, left, up.
// The loading phase clamps these (letter case included) so the box shows no seams.
inline constexpr std::array<const char*, 5> SkyBoxPictures = {"eg_fr.jpg", "eg_bk.jpg", "eg_rt.jpg", "eg_lt.jpg",
                                                              "eg_up.jpg"};

// --- The greetings' fixed camera -----------------------------------------------------------

inline constexpr Vec3 GreetingsEye = {-164.9882f, -18.1332f, 0.5354f};
inline constexpr Vec3 GreetingsTarget = {-142.4269f, -4.9003f, -3.429f};

// --- The laboratory ------------------------------------------------------------------------

// The ventilator turns about the vertical line x = 0, y = VentilatorAxisY. Its blades and
// their floor shadow are separate objects, hidden at loading and drawn turned by the segment.
inline constexpr float VentilatorAxisY = -1000.0f;
inline constexpr const char* VentilatorShadowObject = "ventilator_shadow";
inline constexpr std::array<const char*, 4> VentilatorBladeObjects = {"Box48", "Box49", "Box50", "Box51"};

// The glass tubes the bubbles rise in: their axes stand at (TubeX, TubeY[k]).
inline constexpr float TubeX = 210.0f;
inline constexpr std::array<float, 3> TubeY = {-1000.0f, -1200.0f, -800.0f};

// The smoke outlets in the ceiling: centres (x, y) at height OutletZ.
struct OutletCentre {
  float x, y;
};
inline constexpr std::array<OutletCentre, 4> SmokeOutlets = {{{0, 140}, {0, -140}, {140, 0}, {-140, 0}}};
inline constexpr float OutletZ = 440.0f;
