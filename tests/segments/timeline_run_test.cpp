// The loading phase and the segments on a small data set, drawn offscreen: the files
// read and their order, the Random sequence, the wrap modes, the random draws of each
// segment per frame, chosen pixels, and a fixed-step run through every window.
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/gl_test_context.h"
#include "common/show_frames.h"
#include "fx/noise_textures.h"
#include "fx/particle_list.h"
#include "fx/random.h"
#include "sync/clock.h"
#include "scene/scene_model.h"
#include "segments/load_assets.h"
#include "segments/particle_pass.h"
#include "segments/segments.h"
#include "segments/timeline.h"
#include "segments/timeline_pass.h"
#include "segments/timeline_state.h"
#include "timeline_data_set.h"

namespace {

constexpr int Width = 160;
constexpr int Height = 120;
// Random draws made before the first camera shake. The shakes add 6 scenes x 3 keys x 3 axes = 54,
// for 131126 in total.
constexpr int32_t NoiseDraws = 131072;

// What the loading phase left, taken right after it returned.
struct AfterLoading {
  // Kept as copies because the tests go on to change the live globals. The suite set-up fills it
  // once and the loading tests read it.
  uint64_t draws = 0;
  size_t liveParticles = 0;
  Particle first;  // the particle after the sentinel
  Vec3 viewEye, viewTarget;
  std::vector<std::string> names;
};

// The data files opened in the working directory's "3ddata" and "texture" folders, in order,
// spelled as the program asks for them ("3ddata\\NAME", "texture\\NAME"): the loading
// phase watched from outside through inotify.
class FileOpenLog {
 public:
  // The watches use relative folder names, so the working directory must already be the data set's
  // root. Each watch descriptor maps back to its folder, because an event carries just the
  // descriptor and the file name. Non-blocking mode lets Names() stop at an empty queue instead of
  // waiting for another event.
  FileOpenLog() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const char* folder : {"3ddata", "texture"}) folders_[inotify_add_watch(fd_, folder, IN_OPEN)] = folder;
  }
  ~FileOpenLog() { close(fd_); }

  // Drains the queue, so a second call returns just the opens since the first. The loop ends when
  // read returns -1 because nothing is waiting.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t got;
    while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Opening a watched folder itself gives an event without a name, and a subfolder sets
        // IN_ISDIR; neither is a data file.
        if (event->len > 0 && !(event->mask & IN_ISDIR)) names.push_back(folders_[event->wd] + "\\" + event->name);
        // Events are packed back to back with variable length: the fixed header, then len bytes of
        // padded name. For "load.jpg" that is 16 + 16 = 32 bytes.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  }

 private:
  int fd_;
  std::map<int, std::string> folders_;
};

class Timeline : public ::testing::Test {
 protected:
  // Loads the assets once for the whole suite. The order matters: the data set is written, the
  // working directory moves into it because the loader uses relative paths, and the GL context
  // exists before textures are created. A failed ASSERT returns from here and skips the remaining
  // steps.
  static void SetUpTestSuite() {
    previousDirectory_ = std::filesystem::current_path();
    // A writable array, since mkdtemp replaces the X characters in place with the name it made.
    char pattern[] = "/tmp/vantrelline-timeline-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    ASSERT_TRUE(WriteTimelineDataSet(root_));
    std::filesystem::current_path(root_);
    context_ = std::make_unique<GlTestContext>(Width, Height);
    ASSERT_TRUE(context_->ok());
    // Starts watching after the data set is written; otherwise the writer's own opens would appear
    // in the log.
    FileOpenLog opened;
    ASSERT_TRUE(LoadShowAssets(Width, Height));
    loaded_.names = opened.Names();
    loaded_.draws = RandomGenerator.draws;
    loaded_.liveParticles = ParticleList.liveCount;
    // The first node is a sentinel, so the first real particle is the one after it.
    if (ParticleList.ParticleFirst && ParticleList.ParticleFirst->next) loaded_.first = *ParticleList.ParticleFirst->next;
    loaded_.viewEye = ViewEye;
    loaded_.viewTarget = ViewTarget;
    // Both saves must follow loading directly, before a segment draws, because SetUp returns to
    // this state ahead of each test.
    SaveLoadedState();
    SaveLoadedRenderState();
  }
  static void TearDownTestSuite() {
    // The context goes first, then the process leaves the temporary folder before that folder is
    // deleted.
    context_.reset();
    std::filesystem::current_path(previousDirectory_);
    std::filesystem::remove_all(root_);
  }

  // Every test starts from what loading left, as a jump of the player does.
  void SetUp() override {
    RestoreLoadedState();
    RestoreLoadedRenderState();
  }

  static void DrawAt(void (*segment)(int32_t), int32_t t) { DrawShowFrame(segment, t); }

  // Returns -1 when the two directions differ, which matches no wrap mode, so a half-clamped
  // texture fails the comparison. The texture stays bound afterwards.
  static GLint WrapOf(GLuint texture) {
    GLint wrapS = 0;
    GLint wrapT = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    return wrapS == wrapT ? wrapS : -1;
  }

  // Compares red, green and blue and ignores alpha. Pixels drawn from pictures get a few levels of
  // tolerance for JPEG loss and blending; untouched background is checked with 0.
  static void ExpectPixelNear(int x, int y, PictureColour colour, int tolerance) {
    const auto p = context_->Pixel(x, y);
    EXPECT_NEAR(p[0], colour.r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(p[1], colour.g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(p[2], colour.b, tolerance) << "at " << x << "," << y;
  }

  // The largest red, green or blue value in the frame. The step of 4 walks RGBA pixels and the
  // inner loop leaves alpha out, so an opaque black frame gives 0.
  static int Brightest() {
    int brightest = 0;
    const std::vector<uint8_t> frame = context_->Frame();
    for (size_t k = 0; k < frame.size(); k += 4) {
      for (int c = 0; c < 3; ++c) brightest = std::max<int>(brightest, frame[k + c]);
    }
    return brightest;
  }

  // Static, because the one loading run is shared by all the tests of the suite.
  static inline std::filesystem::path previousDirectory_;
  static inline std::string root_;
  static inline std::unique_ptr<GlTestContext> context_;
  static inline AfterLoading loaded_;
};

TEST_F(Timeline, LoadingReadsEveryFileInOrder) {
  std::vector<std::string> expected = {"texture\\load.jpg"};
  for (int k = 1; k <= 5; ++k) expected.push_back("3ddata\\terep" + std::to_string(k) + "cam.3dv");
  // Both terrain scene files are read before their textures, while the laboratory's floor.jpg
  // follows its scene directly.
  for (const char* name : {"3ddata\\terep.3dv", "3ddata\\terep_SHADOWMAP.3dv", "texture\\ground.jpg",
                           "texture\\eg_bk.jpg", "texture\\EG_FR.jpg", "texture\\shadow.tga", "3ddata\\cam1.3dv",
                           "texture\\floor.jpg", "texture\\border.jpg", "texture\\buborek.tga", "texture\\fust.tga",
                           "texture\\tollervanquis.jpg", "texture\\vantrelline.jpg", "texture\\corner_logo.jpg"}) {
    expected.push_back(name);
  }
  // The frame numbers have two digits, and the whole sequence is read between the logo pictures
  // and the laboratory cameras.
  for (const char* n : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13", "14", "15",
                        "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30"}) {
    expected.push_back(std::string("texture\\agy") + n + ".jpg");
  }
  for (int k = 1; k <= 4; ++k) expected.push_back("3ddata\\laborcam" + std::to_string(k) + ".3dv");
  for (const char* name : {"texture\\lens.tga", "3ddata\\cam2.3dv", "3ddata\\greets.3dv", "texture\\greets.tga",
                           "texture\\doktorbacsi.jpg", "texture\\uvegek.jpg", "texture\\credits.jpg",
                           "texture\\texture.tga"}) {
    expected.push_back(name);
  }
  EXPECT_EQ(loaded_.names, expected);
}

TEST_F(Timeline, NoiseDrawsComeBeforeTheCameraShakes) {
  // Six shaken camera scenes, three draws per eye key.
  EXPECT_EQ(loaded_.draws, static_cast<uint64_t>(NoiseDraws + 6 * FixtureCameraKeys * 3));
  ResetRandom();
  // Replays the noise part of the sequence from the same seed, so the next draw is the one that
  // shook the first eye key.
  for (int k = 0; k < NoiseDraws; ++k) Random(NoiseLevelRange);
  // Repeats the loader's shake: a draw of 55 would move the coordinate by 1. It must run in x, y,
  // z order, one draw each, or the values land on the wrong axes.
  auto shaken = [](float base) { return static_cast<float>(base + Random(100) / 55.0); };
  const VectorKey& first = Assets.TerrainCameraScenes[0].CamPositionKeys->front();
  EXPECT_EQ(first.x, shaken(-600.0f));
  EXPECT_EQ(first.y, shaken(-900.0f));
  EXPECT_EQ(first.z, shaken(400.0f));
  // Starts at 3 because the first key has used three draws. Five terrain scenes take 5 x 3 x 3 =
  // 45, so 42 are skipped here and the next draw belongs to camera scene cam2.
  for (int k = 3; k < 5 * FixtureCameraKeys * 3; ++k) Random(100);
  const VectorKey& cam2 = Assets.Cam2Scene.CamPositionKeys->front();
  EXPECT_EQ(cam2.x, shaken(0.0f));
  EXPECT_EQ(cam2.y, shaken(-700.0f));
  EXPECT_EQ(cam2.z, shaken(300.0f));
  // Targets keep their keys.
  EXPECT_EQ(Assets.TerrainCameraScenes[0].CamTargetKeys->front().x, 0.0f);
  // The terrain flies with camera scene 2's (shaken) track.
  EXPECT_EQ(Assets.TerrainScene.CamPositionKeys, Assets.TerrainCameraScenes[1].CamPositionKeys);
}

TEST_F(Timeline, OnlyExactSkyBoxNamesAndTheLastGreetingsTextureAreClamped) {
  // Indices follow the order in which the data set adds the terrain's materials.
  const std::vector<Material>& terrain = Assets.TerrainScene.Materials;
  EXPECT_EQ(WrapOf(terrain[0].TextureName), GL_REPEAT);  // ground.jpg
  EXPECT_EQ(WrapOf(terrain[1].TextureName), GL_CLAMP_TO_EDGE);  // eg_bk.jpg
  EXPECT_EQ(WrapOf(terrain[2].TextureName), GL_REPEAT);  // EG_FR.jpg
  // The data set gives the greetings scene one material, so the last one is greets.tga.
  EXPECT_EQ(WrapOf(Assets.GreetsScene.Materials.back().TextureName), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(WrapOf(Assets.LensTexture), GL_REPEAT);
}

TEST_F(Timeline, LoadingPreparesParticlesAndHiddenObjects) {
  EXPECT_EQ(loaded_.liveParticles, 2u);  // the sentinel and one particle
  EXPECT_EQ(loaded_.first.size, 0.0f);
  EXPECT_EQ(loaded_.first.life, 1.0f);
  EXPECT_EQ(loaded_.first.velocity.y, 0.01f);
  EXPECT_EQ(loaded_.viewEye.x, 0.0f);
  EXPECT_EQ(loaded_.viewTarget.x, 1.0f);
  // The ventilator's shadow and blades must start hidden, leaving the floor as the one visible
  // object.
  for (const SceneObject& object : Assets.LabScene.Objects) {
    EXPECT_EQ(object.Visible, object.Name == "floor" ? 1 : 0) << object.Name;
  }
}

TEST_F(Timeline, LoadingStripSitsAtTheLeftEdgeAboveTheBottom) {
  // The strip is checked in device coordinates, so a matrix left over from loading would shift it.
  for (GLenum matrix : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
    glMatrixMode(matrix);
    glLoadIdentity();
  }
  glDisable(GL_BLEND);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  EXPECT_TRUE(LoadLoadingPicture().pictures.empty());
  ShowLoadingScreen();
  // Device coordinates x -1..-0.6 and y -0.9..-0.78: pixels 0..31 and 6..13 of 160 x 120.
  ExpectPixelNear(16, 9, DefaultColour, 4);
  ExpectPixelNear(16, 16, {0, 0, 0, 0}, 0);
  ExpectPixelNear(16, 3, {0, 0, 0, 0}, 0);
  ExpectPixelNear(36, 9, {0, 0, 0, 0}, 0);
}

TEST_F(Timeline, RandomDrawsPerFrame) {
  // Each time lies inside its segment's window. The counts matter because the segments share one
  // generator: an extra draw in one would change the random values of those after it.
  const struct {
    const char* name;
    void (*segment)(int32_t);
    int32_t t;
    uint64_t draws;
  } cases[] = {
      {"LogoAssemble", LogoAssemble, 100, 20},
      {"LogoHold", LogoHold, 8000, 0},
      {"LogoToTitle", LogoToTitle, 20000, 20},
      {"TerrainFadeIn", TerrainFadeIn, 25200, 1},
      {"TerrainFlight", TerrainFlight, 40000, 1},
      {"TerrainReplay", TerrainReplay, 70000, 1},
      {"WaveGridBurst", WaveGridBurst, 80000, 0},
      {"LabVentilator", LabVentilator, 100000, 13},
      {"GreetingsScroller", GreetingsScroller, 130000, 8},
      {"LabSmoke", LabSmoke, 160000, 33},
      {"LabSmokeFade", LabSmokeFade, 174500, 33},
      {"CreditsAssemble", CreditsAssemble, 180000, 20},
      {"CreditsHold", CreditsHold, 190000, 0},
      {"CreditsScatter", CreditsScatter, 195000, 20},
  };
  for (const auto& c : cases) {
    // Measured as a difference, since the cases run in sequence without restoring the generator
    // between them.
    const uint64_t before = RandomGenerator.draws;
    DrawAt(c.segment, c.t);
    EXPECT_EQ(RandomGenerator.draws - before, c.draws) << c.name;
    // Reading the error also clears it, so a failure is charged to the segment that caused it.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
  }
}

TEST_F(Timeline, CreditsRiseToThePictureHoldAndFallToBlack) {
  DrawAt(CreditsHold, 190000);
  ExpectPixelNear(Width / 2, Height / 2, CreditsColour, 4);
  // The corner matches as well as the centre, so the picture fills the frame.
  ExpectPixelNear(0, 0, CreditsColour, 4);
  // This is the first millisecond of the rise, and 200699 below is the last of the fall.
  DrawAt(CreditsAssemble, 175401);
  EXPECT_LE(Brightest(), 1);
  DrawAt(CreditsScatter, 200699);
  EXPECT_EQ(Brightest(), 0);
}

TEST_F(Timeline, LogoHoldsInItsRectangleAndTheTitleTakesOver) {
  DrawAt(LogoHold, 8000);
  ExpectPixelNear(Width / 2, Height / 2, LogoColour, 4);
  ExpectPixelNear(2, Height / 2, {0, 0, 0, 0}, 0);  // outside the logo's 60 % of the width
  DrawAt(LogoAssemble, 7499);                       // ten coinciding copies: the whole logo
  // 7499 is the last millisecond of the assembly, so its picture has to agree with the hold that
  // follows.
  ExpectPixelNear(Width / 2, Height / 2, LogoColour, 6);
  DrawAt(LogoToTitle, 20000);  // the logo has gone, the title is full
  ExpectPixelNear(Width / 2, Height / 2, TitleColour, 4);
  ExpectPixelNear(2, 2, TitleColour, 4);
}

TEST_F(Timeline, SmokeFadeEndsPracticallyBlack) {
  DrawAt(LabSmoke, 173990);
  // Proves there is smoke to fade; without it, a black frame at the end would show nothing.
  EXPECT_GT(Brightest(), 20);
  DrawAt(LabSmokeFade, 175399);
  EXPECT_LE(Brightest(), 1);
}

TEST_F(Timeline, SparkBurstKeepsASteadyPopulation) {
  // The first 28 frames, 16 ms apart, bring the burst to its working level. The next 28 must then
  // reuse pooled particles without enlarging the pool, and the live count may differ by at most
  // 399.
  for (int frame = 0; frame < 28; ++frame) DrawAt(WaveGridBurst, 80000 + 16 * frame);
  const size_t capacity = ParticlePoolCapacity();
  const size_t live = ParticleList.liveCount;
  for (int frame = 28; frame < 56; ++frame) DrawAt(WaveGridBurst, 80000 + 16 * frame);
  EXPECT_EQ(ParticlePoolCapacity(), capacity);
  EXPECT_NEAR(static_cast<double>(ParticleList.liveCount), static_cast<double>(live), 399.0);
}

TEST_F(Timeline, FixedStepRunThroughEveryWindow) {
  constexpr int FramesPerWindow = 12;
  for (int32_t from : SegmentStarts) {
    UseFixedStepClock(from, 60);
    for (int frame = 0; frame < FramesPerWindow; ++frame) {
      const int32_t t = static_cast<int32_t>(ReadClockMs());
      BeginPass(t);
      const int row = FindSegmentRow(t);
      // Stops before the table is indexed, since FindSegmentRow gives -1 in a gap.
      ASSERT_GE(row, 0) << "t = " << t;
      SegmentSchedule[row].draw(t);
      // An ASSERT, so the run ends at the first GL error and the message names the segment and
      // time where it arose.
      ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << SegmentSchedule[row].name << " at " << t;
      AdvanceFixedStepClock();
    }
  }
}

}  // namespace
