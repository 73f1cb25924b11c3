// The lines and boxes by which the program reports what the loaders and the renderer return,
// byte for byte: users and scripts read them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/failure_report.h"
#include "platform/message_box.h"

namespace {

// The observer receives a caption and a kind and no message text, so these two are what a test can
// check of a box.
struct Shown {
  std::string caption;
  MessageBoxKind kind;
};
// Shared by all captures: RecordBox appends to it while a report runs, and Capture empties it
// before and copies it after.
std::vector<Shown> BoxesShown;
void RecordBox(const std::string& caption, MessageBoxKind kind) { BoxesShown.push_back({caption, kind}); }

struct Reported {
  std::string out, err;
  std::vector<Shown> boxes;
};

// Runs any callable without arguments, a lambda or a plain function, and returns what it printed
// and the boxes it raised.
template <typename Report>
Reported Capture(Report report) {
  // Without this, the boxes of an earlier capture would be counted again in this one.
  BoxesShown.clear();
  SetMessageBoxObserver(RecordBox);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  report();
  Reported reported;
  // Reading the captured text also ends the capture, so both streams are back to normal before the
  // test's own checks print anything.
  reported.out = testing::internal::GetCapturedStdout();
  reported.err = testing::internal::GetCapturedStderr();
  SetMessageBoxObserver(nullptr);
  reported.boxes = BoxesShown;
  return reported;
}

TEST(FailureReport, PicturesThatCannotBeLoaded) {
  // A missing file gets the plain box, then the line; any other failure the line and its reason.
  const Reported missing =
      Capture([] { ReportPictureFailure({"texture\\gone.jpg", ImageErrorFileNotFound, "No such file or directory"}); });
  EXPECT_EQ(missing.out, " ERROR \n");
  EXPECT_EQ(missing.err, "Texture Loader Error Message: File not found : texture\\gone.jpg\n");
  ASSERT_EQ(missing.boxes.size(), 1u);
  EXPECT_EQ(missing.boxes[0].caption, "Texture Loader Error Message");
  EXPECT_EQ(missing.boxes[0].kind, MessageBoxKind::Information);

  const Reported damaged = Capture([] { ReportPictureFailure({"eg_up.jpg", ImageErrorDecodeFailed, "damaged"}); });
  EXPECT_EQ(damaged.out, " ERROR \n");
  EXPECT_EQ(damaged.err, "Texture Loader: eg_up.jpg: damaged\n");
  EXPECT_TRUE(damaged.boxes.empty());
}

TEST(FailureReport, LoadingStepInOrderThenTheSceneThatStoppedIt) {
  LoadingFailures failures;
  // The second picture has an empty reason, and its expected line has no place for one: a missing
  // file is reported by name alone.
  failures.pictures = {{"a.jpg", ImageErrorDecodeFailed, "damaged"}, {"b.jpg", ImageErrorFileNotFound, ""}};
  failures.sceneError = 100;
  const Reported reported = Capture([&] { ReportLoadingFailures(failures); });
  // One " ERROR " line per picture, two here, then the scene's code. The streams are captured
  // apart, so the order between stdout and stderr is not checked.
  EXPECT_EQ(reported.out, " ERROR \n ERROR \nRuntime error 100\n");
  EXPECT_EQ(reported.err, "Texture Loader: a.jpg: damaged\nTexture Loader Error Message: File not found : b.jpg\n");
  EXPECT_EQ(Capture([] { ReportLoadingFailures({}); }).out, "");
}

TEST(FailureReport, SceneWithoutCameraTrack) {
  const Reported reported = Capture(ReportUnrenderableScene);
  EXPECT_EQ(reported.out, "");
  EXPECT_EQ(reported.err, "Rendering error: Scene not renderable without camera animation target and position track\n");
  ASSERT_EQ(reported.boxes.size(), 1u);
  EXPECT_EQ(reported.boxes[0].kind, MessageBoxKind::Information);
}

}  // namespace
