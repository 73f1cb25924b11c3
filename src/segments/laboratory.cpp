// The laboratory: four cameras taking turns on the cut list, a ceiling ventilator whose
// blades and shadow turn about a vertical axis, bubbles rising in three glass tubes, and
// the frame overlay.
//
// Units: scene units, z up; the ventilator turns 2 degrees per scene frame of 38 ms.
#include <cstdint>

#include "fx/particle_list.h"
#include "fx/random.h"
#include "scene/scene_renderer.h"
#include "scene/scene_utils.h"
#include "segments/camera_cuts.h"
#include "segments/data_set.h"
#include "segments/load_assets.h"
#include "segments/particle_pass.h"
#include "segments/screen_overlay.h"
#include "segments/segment_ramps.h"
#include "segments/segments.h"
#include "segments/timeline_pass.h"

namespace {

constexpr float ShadowGrey = 0.5f;
// The ventilator's blades and shadow blend by their alpha over the room and write depth.
constexpr DrawState VentilatorState = {BlendMode::AlphaBlend, DepthTest::Less, true, true};

// Bubbles start on a 60 x 60 square above each tube's foot and rise 1.6 units per frame.
constexpr int32_t BubbleSpread = 60;
constexpr float BubbleCornerX = TubeX - BubbleSpread / 2;
constexpr float BubbleCornerY[] = {TubeY[0] - BubbleSpread / 2, TubeY[1] - BubbleSpread / 2, TubeY[2] - BubbleSpread / 2};
constexpr float BubbleStartZ = 32.0f;
constexpr float BubbleRise = 1.6f;
constexpr float BubbleLife = 1.5f;
constexpr float BubbleSize = 2.0f;
constexpr int BubbleRounds = 2;

void AddBubbles() {
  for (int round = 0; round < BubbleRounds; ++round) {
    for (float cornerY : BubbleCornerY) {
      const int32_t dy = Random(BubbleSpread);  // y is drawn before x
      const int32_t dx = Random(BubbleSpread);
      AddParticle(BubbleCornerX + dx, cornerY + dy, BubbleStartZ, 0.0f, 0.0f, BubbleRise, 1.0f, 1.0f, 1.0f,
                  BubbleLife, BubbleSize, ViewEye, ViewTarget);
    }
  }
}

void DrawVentilator(float frame) {
  Scene& lab = Assets.LabScene;
  SelectMatrix(MatrixStack::ModelView);
  Translate(0.0f, VentilatorAxisY, 0.0f);
  Rotate(VentilatorAngleDegrees(frame), 0.0f, 0.0f, 1.0f);
  Translate(0.0f, -VentilatorAxisY, 0.0f);
  SetSceneColour(ShadowGrey, ShadowGrey, ShadowGrey);
  DrawSceneObject(lab, FindObject(lab, VentilatorShadowObject), 0.0f, VentilatorState);
  SetSceneColour(1.0f, 1.0f, 1.0f);
  for (const char* name : VentilatorBladeObjects) DrawSceneObject(lab, FindObject(lab, name), 0.0f, VentilatorState);
}

}  // namespace

void LabVentilator(int32_t t) {
  // The scene runs from the window's start.
  const float frame = LabSceneFrame(t);
  CopyCamera(Assets.LabScene, Assets.LabCameraScenes[LabCameraAt(t) - 1]);
  ClearFrame();
  SetSceneColour(1.0f, 1.0f, 1.0f);
  if (!RenderScene(Assets.LabScene, frame)) NoteUnrenderableScene();
  DrawVentilator(frame);
  ViewFromSceneCamera();
  AddBubbles();
  PrepareParticlePass(Assets.BubbleTexture);
  BillboardParticlePass({SizeRule::SizeByLife, ColorRule::ColorByLife, false, false});
  // The last sprite left a colour above 1; the overlay is meant in plain white.
  SetColour(1.0f, 1.0f, 1.0f);
  DrawFrameOverlay(t);
}
