// Placeholder start-up until the application shell is written.
#include "app/startup.h"

int32_t ScreenWidth = 640;
int32_t ScreenHeight = 480;

int RunProgram(const ProgramOptions&) { return 0; }
