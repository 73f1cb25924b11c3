// How the program tells the user of what the lower layers return instead of acting on it:
// the lines and boxes of base/messages.h, each at the moment the failure comes up.
#pragma once

#include <cstdint>

#include "segments/load_assets.h"
#include "texture/texture_loader.h"

// A missing file: the box "File not found : " + the name (loading goes on once it is
// closed). Every failure: the line " ERROR " on standard output; unless the file is missing,
// the name and the reason on standard error.
void ReportPictureFailure(const PictureFailure& failure);
// "Runtime error N" on standard output, N the scene loader's code.
void ReportRuntimeError(int32_t code);
// The pictures of a loading step in order, then the scene file that stopped it, if any.
void ReportLoadingFailures(const LoadingFailures& failures);
// The "Rendering error" box of a scene without camera tracks.
void ReportUnrenderableScene();
