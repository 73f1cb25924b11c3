// The setup dialog's mode table and the step from a Start press to DisplaySettings.
#include "app/setup_dialog.h"

#include <cstdlib>

#include "base/messages.h"
#include "base/process_exit.h"
#include "platform/message_box.h"
#include "platform/setup_window.h"

// Program-wide choice of display mode: the dialog, the offline default or --mode writes it, and
// start-up reads it when it opens the window.
DisplaySettings Settings;

// Order matters: DefaultModeIndex and the offline runs pick entries by position, so inserting or
// moving a row changes which mode they get.
const std::array<DisplayMode, DisplayModeCount> DisplayModes = {{
    {"320x240 16bit", 320, 240, 16},
    {"400x300 16bit", 400, 300, 16},
    {"512x384 16bit", 512, 384, 16},
    {"640x480 16bit", 640, 480, 16},
    {"800x600 16bit", 800, 600, 16},
    {"1024x768 16bit", 1024, 768, 16},
    {"320x240 32bit", 320, 240, 32},
    {"400x300 32bit", 400, 300, 32},
    {"512x384 32bit", 512, 384, 32},
    {"640x480 32bit", 640, 480, 32},
    {"800x600 32bit", 800, 600, 32},
    {"1024x768 32bit", 1024, 768, 32},
}};


void ApplySetupChoice(DisplaySettings& settings, int selectedIndex, bool fullScreen) {
  settings.fullScreen = fullScreen;
  // An index outside the table, such as -1, keeps the size and depth already in settings; index 3
  // gives 640x480 at 16 bits.
  if (selectedIndex >= 0 && selectedIndex < DisplayModeCount) {
    const DisplayMode& mode = DisplayModes[selectedIndex];
    settings.width = mode.width;
    settings.height = mode.height;
    settings.colourBits = mode.colourBits;
  }
  settings.startChosen = true;
}

bool RunSetupDialog() {
  SetupDialogContent content;
  content.caption = SetupDialogCaption;
  content.labelText = SetupResolutionLabel;
  content.fullScreenText = SetupFullScreenText;
  content.startText = SetupStartText;
  content.exitText = SetupExitText;
  // Added in table order, so the index the window returns can be used directly on DisplayModes.
  for (const DisplayMode& mode : DisplayModes) content.modeTexts.emplace_back(mode.text);
  content.selectedIndex = DefaultModeIndex;
  content.fullScreenChecked = true;

  SetupDialogResult result = RunSetupWindow(content);
  if (result.outcome == SetupDialogOutcome::NotCreated) {
    ShowMessageBox(SetupFailureCaption, SetupFailureText, MessageBoxKind::Error, ExitSuccess);
    ExitProgram(ExitSuccess);
  }
  if (result.outcome == SetupDialogOutcome::Start) {
    ApplySetupChoice(Settings, result.selectedIndex, result.fullScreenChecked);
  }
  Settings.done = true;
  // Still false after Exit, since only ApplySetupChoice sets it; RunProgram then ends before a
  // display window is created.
  return Settings.startChosen;
}
