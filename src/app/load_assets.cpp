// Placeholder until the loading phase is written.
#include "app/load_assets.h"

TimelineAssets Assets;
float GlobalTint[3] = {1, 1, 1};

void LoadingScreen() {}
void LoadAssets() {}
