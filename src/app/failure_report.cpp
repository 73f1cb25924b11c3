/*
 * Turns the failure codes and names that loading hands back into output lines and message boxes,
 * and returns nothing, so the decision to stop stays with the caller.
 */
#include "app/failure_report.h"

#include <cstdio>
#include <string>

#include "base/exit_codes.h"
#include "base/messages.h"
#include "platform/message_box.h"

void ReportPictureFailure(const PictureFailure& failure) {
  const bool missing = failure.code == ImageErrorFileNotFound;
  // A signal while the box is open is a quit.
  if (missing) {
    ShowMessageBox(TextureErrorCaption, FileNotFoundPrefix + failure.name, MessageBoxKind::Information,
                   ExitTimelineEnd);
  }
  // Flushed before the detail goes to standard error, so the two keep this order even when
  // standard output is buffered.
  std::fputs(PictureFailedLine, stdout);
  std::fflush(stdout);
  if (!missing) std::fprintf(stderr, "Texture Loader: %s: %s\n", failure.name.c_str(), failure.reason.c_str());
}

void ReportRuntimeError(int32_t code) { std::printf(RuntimeErrorFormat, static_cast<int>(code)); }

void ReportLoadingFailures(const LoadingFailures& failures) {
  for (const PictureFailure& failure : failures.pictures) ReportPictureFailure(failure);
  if (failures.sceneError != 0) ReportRuntimeError(failures.sceneError);
}

void ReportUnrenderableScene() {
  ShowMessageBox(RenderingErrorCaption, NoCameraTrackText, MessageBoxKind::Information, ExitNoCameraScene);
}
