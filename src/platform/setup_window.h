// The setup dialog's window: a mode list (combo box), a "Fullscreen" check box, a
// "Resolution" label and the buttons "Start" and "Exit" (on the desktop a GTK 3 window built
// in code). The caller supplies the texts; the dialog runs its own event pump until a button
// is pressed or the window is closed (which counts as Exit), and is gone before it returns.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct SetupDialogContent {
  std::string caption;
  std::string labelText;       // beside the mode list
  std::string fullScreenText;  // the check box
  std::string startText;
  std::string exitText;
  std::vector<std::string> modeTexts;  // combo box entries in list order
  int selectedIndex = 0;               // entry selected when the dialog opens
  bool fullScreenChecked = true;
};

enum class SetupDialogOutcome { Start, Exit, NotCreated };

struct SetupDialogResult {
  SetupDialogOutcome outcome = SetupDialogOutcome::NotCreated;
  int selectedIndex = -1;  // combo selection when Start was pressed (-1: none)
  bool fullScreenChecked = false;
};

// NotCreated when no window can be made (no display; the page, whose start panel is the
// dialog).
SetupDialogResult RunSetupWindow(const SetupDialogContent& content);

// Tests drive the shown dialog through this: reads of what is on screen and the same
// signals a user's clicks emit.
class SetupDialogControls {
 public:
  virtual ~SetupDialogControls() = default;
  virtual std::string Caption() const = 0;
  virtual std::vector<std::string> ModeTexts() const = 0;
  virtual int SelectedIndex() const = 0;
  virtual bool FullScreenChecked() const = 0;
  virtual std::vector<std::string> ButtonTexts() const = 0;  // in tab order
  virtual std::string LabelText() const = 0;
  virtual void SelectMode(int index) = 0;
  virtual void SetFullScreen(bool checked) = 0;
  virtual void PressStart() = 0;
  virtual void PressExit() = 0;
  virtual void CloseWindow() = 0;  // as the window manager's close does
};
using SetupDialogScript = std::function<void(SetupDialogControls&)>;
// Runs `script` once from the dialog's pump after the dialog is shown (tests only).
void SetSetupDialogScript(SetupDialogScript script);
