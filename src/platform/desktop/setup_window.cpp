// The setup dialog on GTK 3. The layout follows the classic template: the mode list and
// its label on the first row, the full-screen check box under them, and the Start and Exit
// buttons at the bottom right.
#include "platform/setup_window.h"

#include <gtk/gtk.h>

#include <utility>

namespace {

constexpr int DialogBorderPx = 10;
constexpr int DialogSpacingPx = 6;

// What the signal handlers, the idle source and the pump share. It lives on the stack of
// RunSetupWindow, and GTK holds plain pointers to it, so the window and the idle source must both
// be gone before that function returns. The child widgets belong to the window and go with it.
struct DialogState {
  GtkWidget* window = nullptr;
  GtkWidget* combo = nullptr;
  GtkWidget* check = nullptr;
  GtkWidget* label = nullptr;
  GtkWidget* start = nullptr;
  GtkWidget* exit = nullptr;
  bool done = false;
  guint scriptSource = 0;  // idle source of a pending test script
  SetupDialogResult result;
};

// Waits here from SetSetupDialogScript until a dialog's idle source takes it.
SetupDialogScript PendingScript;

// The first outcome wins; a later click or close changes nothing. The choices are read here, while
// the widgets still exist, and only for Start: after Exit the other result fields keep their
// defaults.
void FinishDialog(DialogState& state, SetupDialogOutcome outcome) {
  if (state.done) return;
  state.result.outcome = outcome;
  if (outcome == SetupDialogOutcome::Start) {
    state.result.selectedIndex = gtk_combo_box_get_active(GTK_COMBO_BOX(state.combo));
    state.result.fullScreenChecked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(state.check));
  }
  state.done = true;
}

void OnStartClicked(GtkButton*, gpointer data) {
  FinishDialog(*static_cast<DialogState*>(data), SetupDialogOutcome::Start);
}

void OnExitClicked(GtkButton*, gpointer data) {
  FinishDialog(*static_cast<DialogState*>(data), SetupDialogOutcome::Exit);
}

// Closing the window is the Exit button; the window is destroyed by the pump's owner.
gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  FinishDialog(*static_cast<DialogState*>(data), SetupDialogOutcome::Exit);
  // TRUE stops GTK's default handling, which would destroy the window while RunSetupWindow still
  // holds its pointer and destroys it later.
  return TRUE;
}

// Lets a script work the real widgets, so its presses take the same signal path as a user's. It
// refers to the dialog's state and is good only during the script's call.
class GtkDialogControls : public SetupDialogControls {
 public:
  explicit GtkDialogControls(DialogState& state) : state_(state) {}
  std::string Caption() const override { return gtk_window_get_title(GTK_WINDOW(state_.window)); }
  std::vector<std::string> ModeTexts() const override {
    std::vector<std::string> texts;
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(state_.combo));
    GtkTreeIter iter;
    for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
         more = gtk_tree_model_iter_next(model, &iter)) {
      gchar* text = nullptr;
      // GTK hands out a newly allocated copy of the string in column 0, which has to be freed
      // after each row.
      gtk_tree_model_get(model, &iter, 0, &text, -1);
      texts.emplace_back(text ? text : "");
      g_free(text);
    }
    return texts;
  }
  int SelectedIndex() const override { return gtk_combo_box_get_active(GTK_COMBO_BOX(state_.combo)); }
  bool FullScreenChecked() const override {
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(state_.check));
  }
  std::vector<std::string> ButtonTexts() const override {
    return {gtk_button_get_label(GTK_BUTTON(state_.start)), gtk_button_get_label(GTK_BUTTON(state_.exit))};
  }
  std::string LabelText() const override { return gtk_label_get_text(GTK_LABEL(state_.label)); }
  void SelectMode(int index) override { gtk_combo_box_set_active(GTK_COMBO_BOX(state_.combo), index); }
  void SetFullScreen(bool checked) override {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(state_.check), checked);
  }
  // The click signal runs its handler before this returns, so the outcome is already set when the
  // script goes on.
  void PressStart() override { gtk_button_clicked(GTK_BUTTON(state_.start)); }
  void PressExit() override { gtk_button_clicked(GTK_BUTTON(state_.exit)); }
  // GTK sends the delete event from a later turn of the main loop, so the dialog is not done yet
  // on return: a script that calls CloseWindow and then PressStart ends with Start.
  void CloseWindow() override { gtk_window_close(GTK_WINDOW(state_.window)); }

 private:
  DialogState& state_;
};

gboolean RunPendingScript(gpointer data) {
  DialogState& state = *static_cast<DialogState*>(data);
  // Returning G_SOURCE_REMOVE ends this source, so its id is cleared to keep RunSetupWindow from
  // removing it a second time.
  state.scriptSource = 0;
  // Emptied before the call, so a script serves one dialog only, and one it sets itself stays for
  // the next dialog.
  SetupDialogScript script = std::exchange(PendingScript, nullptr);
  GtkDialogControls controls(state);
  if (script) script(controls);
  return G_SOURCE_REMOVE;
}

void BuildDialog(DialogState& state, const SetupDialogContent& content) {
  state.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(state.window), content.caption.c_str());
  gtk_window_set_position(GTK_WINDOW(state.window), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(state.window), FALSE);
  gtk_container_set_border_width(GTK_CONTAINER(state.window), DialogBorderPx);

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), DialogSpacingPx);
  gtk_grid_set_column_spacing(GTK_GRID(grid), DialogSpacingPx);
  gtk_container_add(GTK_CONTAINER(state.window), grid);

  state.combo = gtk_combo_box_text_new();
  for (const std::string& text : content.modeTexts) {
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(state.combo), text.c_str());
  }
  // Rows count from 0 in the order of modeTexts, so the index returned at the end points into the
  // same list. GTK takes -1 as no selection.
  gtk_combo_box_set_active(GTK_COMBO_BOX(state.combo), content.selectedIndex);
  state.label = gtk_label_new(content.labelText.c_str());
  gtk_widget_set_halign(state.label, GTK_ALIGN_START);
  state.check = gtk_check_button_new_with_label(content.fullScreenText.c_str());
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(state.check), content.fullScreenChecked);
  gtk_widget_set_halign(state.check, GTK_ALIGN_CENTER);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, DialogSpacingPx);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  state.start = gtk_button_new_with_label(content.startText.c_str());
  state.exit = gtk_button_new_with_label(content.exitText.c_str());
  gtk_box_pack_start(GTK_BOX(buttons), state.start, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(buttons), state.exit, TRUE, TRUE, 0);
  gtk_box_set_homogeneous(GTK_BOX(buttons), TRUE);

  gtk_grid_attach(GTK_GRID(grid), state.combo, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), state.label, 1, 0, 1, 1);
  // The check box and the button row span both columns; the numbers are column, row, width and
  // height.
  gtk_grid_attach(GTK_GRID(grid), state.check, 0, 1, 2, 1);
  gtk_grid_attach(GTK_GRID(grid), buttons, 0, 2, 2, 1);

  g_signal_connect(state.start, "clicked", G_CALLBACK(OnStartClicked), &state);
  g_signal_connect(state.exit, "clicked", G_CALLBACK(OnExitClicked), &state);
  g_signal_connect(state.window, "delete-event", G_CALLBACK(OnDeleteEvent), &state);
}

void FlushPendingEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace

SetupDialogResult RunSetupWindow(const SetupDialogContent& content) {
  // The program formats numbers itself and must keep the C locale.
  gtk_disable_setlocale();
  // Without a usable display the caller gets a default result, and a pending script stays set for
  // a later call.
  if (!gtk_init_check(nullptr, nullptr)) return {};

  DialogState state;
  BuildDialog(state, content);
  gtk_widget_show_all(state.window);
  // Idle sources rank below GTK's own layout and drawing work, so the script runs from inside the
  // pump once the window has been set up.
  if (PendingScript) state.scriptSource = g_idle_add(RunPendingScript, &state);

  // The own pump: wait for the next event, handle it, until a button ends the dialog.
  while (!state.done) gtk_main_iteration_do(TRUE);

  // The dialog can end before the script has run. The source would then fire in a later main loop
  // with a pointer to a state that no longer exists.
  if (state.scriptSource != 0) g_source_remove(state.scriptSource);
  gtk_widget_destroy(state.window);
  // The pump has ended, so events left over from the destruction are handled here without waiting;
  // the flush then sends the requests still buffered to the display, so the window really
  // disappears.
  FlushPendingEvents();
  gdk_display_flush(gdk_display_get_default());
  return state.result;
}

// Takes effect at the next RunSetupWindow. It replaces a script still waiting, and an empty one
// cancels it.
void SetSetupDialogScript(SetupDialogScript script) { PendingScript = std::move(script); }
