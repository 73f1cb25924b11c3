// In the page the setup dialog is the page's start panel (web/page.js), which starts the
// program with --mode: no dialog window can be made here.
#include "platform/setup_window.h"

SetupDialogResult RunSetupWindow(const SetupDialogContent&) { return {}; }

void SetSetupDialogScript(SetupDialogScript) {}
