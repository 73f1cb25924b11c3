/*
 * Checks that each display mode's label agrees with its numbers, and that applying a choice copies
 * the mode at a valid index but keeps the current one for an index outside the table.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/setup_dialog.h"

namespace {

TEST(SetupChoice, EveryModeTextMatchesItsValues) {
  for (const DisplayMode& mode : DisplayModes) {
    std::string text = std::to_string(mode.width) + "x" + std::to_string(mode.height) + " " +
                       std::to_string(mode.colourBits) + "bit";
    EXPECT_EQ(text, mode.text);
  }
  EXPECT_STREQ(DisplayModes[DefaultModeIndex].text, "800x600 32bit");
}

TEST(SetupChoice, StartTakesTheIndexAndLeavesTheModeForNoSelection) {
  DisplaySettings settings;
  ApplySetupChoice(settings, -1, false);
  EXPECT_EQ(settings.width, 640);
  EXPECT_EQ(settings.height, 480);
  EXPECT_EQ(settings.colourBits, 32);
  EXPECT_FALSE(settings.fullScreen);
  EXPECT_TRUE(settings.startChosen);

  ApplySetupChoice(settings, 2, true);
  EXPECT_EQ(settings.width, 512);
  EXPECT_EQ(settings.height, 384);
  EXPECT_EQ(settings.colourBits, 16);
  EXPECT_TRUE(settings.fullScreen);

  // DisplayModeCount is one past the last index, so the 512 set by the previous call must survive.
  ApplySetupChoice(settings, DisplayModeCount, true);
  EXPECT_EQ(settings.width, 512);
}

}  // namespace
