// The timeline's table: the windows and their boundary rule, the evaluation order, and what
// derives from the table (segment starts, camera cuts) against what the segments draw.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "segments/camera_cuts.h"
#include "segments/timeline.h"

namespace {

struct ScheduleCase {
  int32_t t;
  const char* segment;  // nullptr: a gap, no segment draws
  int row = -1;         // the row when the segment has several (the replays)
};

TEST(SegmentSchedule, EveryBoundaryMillisecond) {
  const ScheduleCase cases[] = {
      {-1, "LogoAssemble"},   {0, "LogoAssemble"},       {7499, "LogoAssemble"},
      {7500, nullptr},        {7501, "LogoHold"},        {9599, "LogoHold"},
      {9600, nullptr},        {9601, "LogoToTitle"},     {24999, "LogoToTitle"},
      {25000, nullptr},       {25001, "TerrainFadeIn"},  {25499, "TerrainFadeIn"},
      {25500, nullptr},       {25501, "TerrainFlight"},  {62499, "TerrainFlight"},
      {62500, "TerrainReplay", 1}, {65649, "TerrainReplay", 1},
      {65650, "TerrainReplay", 2}, {68799, "TerrainReplay", 2},
      {68800, "TerrainReplay", 3}, {71949, "TerrainReplay", 3},
      {71950, "TerrainReplay", 4}, {75099, "TerrainReplay", 4},
      {75100, nullptr},       {75101, "WaveGridBurst"},  {87599, "WaveGridBurst"},
      {87600, nullptr},       {87601, "LabVentilator"},  {124799, "LabVentilator"},
      {124800, nullptr},      {124801, "GreetingsScroller"}, {149799, "GreetingsScroller"},
      {149800, nullptr},      {149801, "LabSmoke"},      {173999, "LabSmoke"},
      {174000, nullptr},      {174001, "LabSmokeFade"},  {175399, "LabSmokeFade"},
      {175400, nullptr},      {175401, "CreditsAssemble"}, {183832, "CreditsAssemble"},
      {183833, nullptr},      {183834, "CreditsHold"},   {192265, "CreditsHold"},
      {192266, nullptr},      {192267, "CreditsScatter"}, {TimelineEndMs - 1, "CreditsScatter"},
      {TimelineEndMs, nullptr}, {250000, nullptr},
  };
  for (const ScheduleCase& c : cases) {
    SCOPED_TRACE("t = " + std::to_string(c.t));
    int found = FindSegmentRow(c.t);
    if (!c.segment) {
      EXPECT_EQ(found, -1);
      continue;
    }
    ASSERT_GE(found, 0);
    EXPECT_STREQ(SegmentSchedule[found].name, c.segment);
    if (c.row >= 0) {
      EXPECT_EQ(found, c.row);
    }
  }
}

TEST(SegmentSchedule, WindowsNeverOverlap) {
  for (int32_t t = -100; t <= TimelineEndMs + 100; ++t) {
    int matches = 0;
    for (const SegmentRow& row : SegmentSchedule) matches += InWindow(row, t);
    ASSERT_LE(matches, 1) << "t = " << t;
  }
}

TEST(SegmentSchedule, RowsInEvaluationOrder) {
  const char* const order[SegmentRowCount] = {
      "TerrainFlight", "TerrainReplay", "TerrainReplay", "TerrainReplay", "TerrainReplay", "LogoAssemble",
      "LogoHold", "LogoToTitle", "TerrainFadeIn", "WaveGridBurst", "LabVentilator", "GreetingsScroller",
      "LabSmoke", "LabSmokeFade", "CreditsAssemble", "CreditsScatter", "CreditsHold"};
  for (int row = 0; row < SegmentRowCount; ++row) EXPECT_STREQ(SegmentSchedule[row].name, order[row]) << row;
  EXPECT_EQ(TimelineEndMs, 200700);
}

// Every millisecond whose row differs from the one before it and is a segment: the starts
// as a scan of the whole timeline finds them.
TEST(SegmentSchedule, SegmentStartsAreWhereADifferentRowBeginsToDraw) {
  std::vector<int32_t> scanned;
  int previous = -1;
  for (int32_t t = 0; t < TimelineEndMs; ++t) {
    const int row = FindSegmentRow(t);
    if (row >= 0 && row != previous) scanned.push_back(t);
    previous = row;
  }
  EXPECT_EQ(std::vector<int32_t>(SegmentStarts.begin(), SegmentStarts.end()), scanned);
}

// The scene a 3D segment draws at t (1 the terrain, 2 the laboratory, 0 none) and the camera
// scene it shows, as the segments choose them.
std::pair<int, int> CameraShownAt(int32_t t) {
  const int row = FindSegmentRow(t);
  if (row < 0) return {0, 0};
  const std::string_view name = SegmentSchedule[row].name;
  if (name == "TerrainFadeIn") return {1, FirstCutCamera};
  if (name == "TerrainFlight") return {1, TerrainCameraAt(t)};
  if (name == "TerrainReplay") return {1, ReplayWindows[FindReplayWindow(t)].camera};
  if (name == "LabVentilator") return {2, LabCameraAt(t)};
  return {0, 0};
}

TEST(SegmentSchedule, CameraChangesAreWhereTheCameraShownChanges) {
  std::vector<int32_t> scanned;
  for (int32_t t = 1; t < TimelineEndMs; ++t) {
    const std::pair<int, int> before = CameraShownAt(t - 1), now = CameraShownAt(t);
    if (now.first != 0 && now.first == before.first && now.second != before.second) scanned.push_back(t);
  }
  EXPECT_EQ(std::vector<int32_t>(CameraChanges.begin(), CameraChanges.end()), scanned);
}

}  // namespace
