// The setup dialog's logic: the twelve display modes, the defaults, and the choice handed
// to start-up. The values of a mode come from its index in the list, never from its text.
#pragma once

#include <array>
#include <cstdint>

// The mode chosen at start-up (the dialog or --mode), handed to the display when the window
// opens; from then on the display holds the size (DisplayWidth, DisplayHeight). A Start
// without a selected list entry keeps these defaults.
struct DisplaySettings {
  int32_t width = 640;
  int32_t height = 480;
  int32_t colourBits = 32;
  bool fullScreen = true;
  bool startChosen = false;
  bool done = false;
};
extern DisplaySettings Settings;

struct DisplayMode {
  const char* text;
  int32_t width;
  int32_t height;
  int32_t colourBits;
};
constexpr int DisplayModeCount = 12;
constexpr int DefaultModeIndex = 10;  // "800x600 32bit"
extern const std::array<DisplayMode, DisplayModeCount> DisplayModes;

// Shows the dialog and runs its pump. True when Start was pressed (Settings then hold the
// choice), false for Exit or a closed window. When no dialog can be made (no display) the
// box "Failed: CreateDialog()." is shown and the program ends with exit code 0.
bool RunSetupDialog();

// Applies a Start press: the full-screen flag, and the mode of `selectedIndex` when it is a
// list index (any other value leaves the mode unchanged).
void ApplySetupChoice(DisplaySettings& settings, int selectedIndex, bool fullScreen);
