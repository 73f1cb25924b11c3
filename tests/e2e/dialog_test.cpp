// The setup dialog on a real X display (run under a private Xvfb): what it shows, and what
// Start, Exit and the window's close give back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/setup_dialog.h"
#include "platform/setup_window.h"

namespace {

class SetupDialog : public ::testing::Test {
 protected:
  // The dialog leaves its result in the global Settings, so every test begins from default values
  // and not from those of an earlier test.
  void SetUp() override { Settings = DisplaySettings{}; }
};

TEST_F(SetupDialog, ShowsTheClassicControlsAndStartUntouchedGives800x600FullScreen) {
  std::string caption, label;
  std::vector<std::string> modes, buttons;
  int selected = -1;
  bool checked = false;
  // The lambda fills the locals by reference and the checks below read them once RunSetupDialog
  // has returned. The controls are read before PressStart, the step that ends the dialog.
  SetSetupDialogScript([&](SetupDialogControls& dialog) {
    caption = dialog.Caption();
    label = dialog.LabelText();
    modes = dialog.ModeTexts();
    buttons = dialog.ButtonTexts();
    selected = dialog.SelectedIndex();
    checked = dialog.FullScreenChecked();
    dialog.PressStart();
  });
  ASSERT_TRUE(RunSetupDialog());
  EXPECT_EQ(caption, "  vantrelline...    ");
  EXPECT_EQ(label, "Resolution");
  EXPECT_EQ(buttons, (std::vector<std::string>{"Start", "Exit"}));
  // Stops the test on a wrong count, because the loop below uses the same index into DisplayModes.
  ASSERT_EQ(modes.size(), 12u);
  for (size_t i = 0; i < modes.size(); ++i) EXPECT_EQ(modes[i], DisplayModes[i].text);
  EXPECT_EQ(selected, 10);
  EXPECT_TRUE(checked);
  EXPECT_EQ(Settings.width, 800);
  EXPECT_EQ(Settings.height, 600);
  EXPECT_EQ(Settings.colourBits, 32);
  EXPECT_TRUE(Settings.fullScreen);
}

TEST_F(SetupDialog, ChoicesAndTheWaysOut) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*drive)(SetupDialogControls&);
    bool started;
    int32_t width, height, bits;
    bool fullScreen;
  } cases[] = {
      {"16-bit entry, check box cleared",
       [](SetupDialogControls& d) {
         d.SelectMode(3);
         d.SetFullScreen(false);
         d.PressStart();
       },
       true, 640, 480, 16, false},
      {"Exit", [](SetupDialogControls& d) { d.SelectMode(0); d.PressExit(); }, false, 640, 480, 32, true},
      {"window closed", [](SetupDialogControls& d) { d.SelectMode(0); d.CloseWindow(); }, false, 640, 480, 32, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole test, not per case. Without this reset the 16-bit windowed
    // result of the first case could leak into the Exit case, which expects 32 bits and full
    // screen.
    Settings = DisplaySettings{};
    SetSetupDialogScript(c.drive);
    EXPECT_EQ(RunSetupDialog(), c.started);
    EXPECT_EQ(Settings.startChosen, c.started);
    // Exit and close also expect 640x480, the entry they selected, not the 800x600 of an untouched
    // dialog: the choice is stored even when the show is not started.
    EXPECT_EQ(Settings.width, c.width);
    EXPECT_EQ(Settings.height, c.height);
    EXPECT_EQ(Settings.colourBits, c.bits);
    EXPECT_EQ(Settings.fullScreen, c.fullScreen);
  }
}

}  // namespace
