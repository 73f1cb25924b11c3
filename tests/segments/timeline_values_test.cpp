// Camera cuts, replay frames and the time ramps of the segments, at the boundaries where
// an off-by-one or a wrong comparison would show.
#include <gtest/gtest.h>

#include <cmath>

#include "segments/camera_cuts.h"
#include "segments/segment_ramps.h"

namespace {

// The camera in force one millisecond into a window, at the last millisecond of it, and at
// a cut's offset (`past` 0) or just past it (1).
struct CutCase {
  int cut;
  int32_t past;
  int camera;
};

TEST(CameraCuts, TerrainCameraAtCutBoundaries) {
  const SegmentRow& flight = NamedRow("TerrainFlight");
  EXPECT_EQ(TerrainCameraAt(flight.startMs + 1), 2);  // before the first cut: the camera given while loading
  EXPECT_EQ(TerrainCameraAt(flight.endMs - 1), 3);    // the last cut holds to the end of the flight
  const CutCase cases[] = {
      {0, 0, 2},  // a cut applies only once the offset is passed strictly
      {0, 1, 4}, {1, 0, 4}, {1, 1, 5}, {7, 1, 2}, {22, 1, 4}, {23, 0, 4}, {23, 1, 3},
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(TerrainCameraAt(TerrainCutBaseMs + CameraCutOffsets[c.cut] + c.past), c.camera)
        << "cut " << c.cut << " + " << c.past;
  }
}

TEST(CameraCuts, LabCamerasTakeTurnsFromTheirOwnBase) {
  const SegmentRow& lab = NamedRow("LabVentilator");
  EXPECT_EQ(LabCameraAt(lab.startMs + 1), 2);
  EXPECT_EQ(LabCameraAt(lab.endMs - 1), 4);
  const CutCase cases[] = {
      {0, 0, 2}, {0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 1, 4}, {4, 1, 1},
      {21, 1, 2}, {22, 0, 2},  // cut 21 holds 1544 ms
      {22, 1, 3}, {23, 0, 3}, {23, 1, 4},
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(LabCameraAt(LabCutBaseMs + CameraCutOffsets[c.cut] + c.past), c.camera)
        << "cut " << c.cut << " + " << c.past;
  }
}

TEST(Replays, WindowsIncludeTheirStartAndExcludeTheirEnd) {
  const struct {
    int32_t t;
    int window;
  } cases[] = {{62499, -1}, {62500, 0}, {65649, 0}, {65650, 1}, {68800, 2}, {71949, 2}, {71950, 3}, {75099, 3},
               {75100, -1}};
  for (const auto& c : cases) EXPECT_EQ(FindReplayWindow(c.t), c.window) << "t = " << c.t;
  const int cameras[ReplayCount] = {1, 2, 5, 4};
  for (int k = 0; k < ReplayCount; ++k) EXPECT_EQ(ReplayWindows[k].camera, cameras[k]);
}

TEST(Replays, FramesRunFromZeroToJustBelowNineHundred) {
  for (const ReplayWindow& w : ReplayWindows) {
    EXPECT_FLOAT_EQ(ReplayFrame(w.start, w.start), 0.0f);
    EXPECT_NEAR(ReplayFrame(w.end - 1, w.start), 899.714f, 0.001f);
  }
}

TEST(Ripple, KnownValuesAndBounds) {
  EXPECT_DOUBLE_EQ(RippleHeight(0, 0, 0), 0.0);
  // Row 1 at t = 0: only the first product survives, cos 0 x sin 20 deg / 20.
  EXPECT_NEAR(RippleHeight(0, 1, 0), std::sin(20.0 * M_PI / 180.0) / 20.0, 1e-12);
  // Column 1 at t = 0: cos 20 deg x sin 0 + sin 25 deg x cos 0, over 20.
  EXPECT_NEAR(RippleHeight(0, 0, 1), std::sin(25.0 * M_PI / 180.0) / 20.0, 1e-12);
  for (int32_t t = 75101; t < 87600; t += 997) {
    for (int i = 0; i < 20; ++i) {
      for (int j = 0; j < 20; ++j) ASSERT_LE(std::fabs(RippleHeight(t, i, j)), 0.1);
    }
  }
}

TEST(Ramps, LogoAndTitleEnds) {
  EXPECT_DOUBLE_EQ(LogoAssembleAmplitude(0), 1.0);
  EXPECT_NEAR(LogoAssembleAmplitude(7499), 1.0 / 7500, 1e-12);
  const double start = LogoToTitleRamp(9601);
  EXPECT_LT(LogoToTitleGrey(start), 0.1);
  EXPECT_GT(LogoToTitleGrey(start), 0.0999);
  EXPECT_NEAR(start, 1.0 / 7500, 1e-12);  // the title starts black
  EXPECT_DOUBLE_EQ(LogoToTitleRamp(17100), 1.0);
  EXPECT_DOUBLE_EQ(LogoToTitleGrey(LogoToTitleRamp(17100)), 0.0);
  EXPECT_LT(LogoToTitleGrey(LogoToTitleRamp(24999)), 0.0);  // passed on unclamped
  EXPECT_DOUBLE_EQ(LogoToTitleAmplitude(1.0), 10.0);
}

TEST(Ramps, TerrainFadeGreetingsAndSmokeFade) {
  EXPECT_NEAR(TerrainFadeUp(25001), 0.002, 1e-12);
  EXPECT_NEAR(TerrainFadeDown(25001), 0.998, 1e-12);
  EXPECT_NEAR(TerrainFadeUp(25499), 0.998, 1e-12);
  EXPECT_NEAR(GreetingsScroll(124801), -0.29995, 1e-12);
  EXPECT_NEAR(GreetingsScroll(149799), 0.94995, 1e-12);
  EXPECT_NEAR(SmokeFadeAlpha(174001), 1.0 / 1400, 1e-12);
  EXPECT_NEAR(SmokeFadeAlpha(175399), 1399.0 / 1400, 1e-12);
}

TEST(Ramps, CreditsEnds) {
  const CreditsLook first = CreditsAssembleLook(175401);
  EXPECT_NEAR(first.grey, 0.1 / 8433, 1e-12);  // practically black
  EXPECT_NEAR(first.amplitude, 1.0 - 1.0 / 8433, 1e-12);
  EXPECT_NEAR(CreditsAssembleLook(183832).grey * 10, 1.0, 2e-3);  // meets the hold
  EXPECT_DOUBLE_EQ(CreditsScatterLook(192267).amplitude, 1.0 / 8433);
  const CreditsLook last = CreditsScatterLook(200699);
  EXPECT_NEAR(last.grey, 0.0, 1e-12);
  EXPECT_NEAR(last.amplitude, 1.0, 1e-12);
}

TEST(SceneFrames, LaboratoryAndSmokeCountFromTheirWindows) {
  EXPECT_FLOAT_EQ(LabSceneFrame(87600), 0.0f);
  EXPECT_FLOAT_EQ(LabSceneFrame(87638), 1.0f);
  EXPECT_FLOAT_EQ(SmokeSceneFrame(149826), 1.0f);
  EXPECT_FLOAT_EQ(SmokeSceneFrame(174000), 24200.0f / 26.0f);  // runs on into the fade
  EXPECT_FLOAT_EQ(VentilatorAngleDegrees(90.0f), 180.0f);
}

}  // namespace
