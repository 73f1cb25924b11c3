// The fast particle pass against a literal reference on frames of the bundled show.
//
// The fast pass sends sprites in runs and rebuilds the projection only when a particle's
// camera changes; the reference below does every step for every particle: projection and
// look-at, model-view, axes, colour and one quad of its own. This program is linked with
// --wrap for BillboardParticlePass, so the segments' own calls come here: the wrapper draws
// the reference over the frame as the segment left it, puts the frame and the particle list
// back, runs the real pass and compares the two pictures.
//
// Units: pixels; channel values 0-255; times in timeline milliseconds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/gl_test_context.h"
#include "common/show_frames.h"
#include "fx/particle_list.h"
#include "segments/particle_pass.h"
#include "segments/screen_overlay.h"
#include "segments/segments.h"

extern "C" void __real__Z21BillboardParticlePassRK19ParticlePassVariant(const ParticlePassVariant& variant);

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int Fps = 60;
// The two passes send the same vertices; the rasterizer still places a sprite's edge a
// little differently when the sprite is drawn alone than in a run of them, so an edge pixel
// can take or miss one whole sprite. Measured at 640x480 on Mesa llvmpipe: the laboratory,
// greetings and smoke within 2/255; the wave grid's spark burst (about 7,500 sprites, 399
// from each camera) differs in 0.5 % of its pixels, by up to 3/255 but for about ten pixels
// of 307,200 where a whole spark (up to 19/255) is on the other side of an edge.
constexpr int MaxChannelDifference = 3;             // of 255
constexpr double MaxDifferentPixelShare = 0.01;     // pixels with any channel different
constexpr double MaxBeyondDifferenceShare = 1e-4;   // pixels with a channel beyond MaxChannelDifference

// One particle per step, as the pass is described: projection (particle camera), model-view,
// size, axes, colour, one quad, move, age, removal.
void ReferenceParticlePass(const ParticlePassVariant& variant) {
  ParticleListState& list = ParticleList;
  list.ParticleCursor = list.ParticleFirst;
  const Vec3 eye = ViewEye;
  const Vec3 target = ViewTarget;
  while (list.ParticleCursor->next) {
    list.ParticleCursor = list.ParticleCursor->next;
    Particle& p = *list.ParticleCursor;
    if (variant.particleCamera) {
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      gluPerspective(45.0, 4.0 / 3.0, 0.01, 400.0);
      gluLookAt(p.eye.x, p.eye.y, p.eye.z, p.target.x, p.target.y, p.target.z, 0.0, 0.0, 1.0);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    float s = p.size;
    if (variant.size == SizeRule::SizeByLife) s = p.size * p.life;
    if (variant.size == SizeRule::SizeByAge) s = p.size * (1.0f - p.life);
    Vec3 right;
    Vec3 up;
    BillboardAxes(eye, target, s, right, up);
    if (variant.colour == ColorRule::ColorByLife)
      glColor3f(p.colour[0] * p.life, p.colour[1] * p.life, p.colour[2] * p.life);
    else
      glColor3f(p.colour[0], p.colour[1], p.colour[2]);
    DrawBillboard(p.position, right, up, ParticleDrawState(variant));
    p.position.x += p.velocity.x;
    p.position.y += p.velocity.y;
    p.position.z += p.velocity.z;
    p.life -= ParticleAgeStep;
    if (p.life < 0.0f)
      RemoveCurrentParticle();
    else if (variant.floorRemoval && p.position.z < 0.0f)
      RemoveCurrentParticle();
  }
}

std::vector<uint8_t> ReadFrame() {
  std::vector<uint8_t> rgba(static_cast<size_t>(Width) * Height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

// Writes a frame read by ReadFrame back unchanged, whatever the drawing state; leaves the
// state as it found it.
void WriteFrame(const std::vector<uint8_t>& rgba) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_FALSE);
  glViewport(0, 0, Width, Height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glRasterPos2f(-1.0f, -1.0f);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glDrawPixels(Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}

std::vector<Particle> CopyParticles() {
  std::vector<Particle> copy;
  for (const Particle* p = ParticleList.ParticleFirst->next; p; p = p->next) copy.push_back(*p);
  return copy;
}

void RestoreParticles(const std::vector<Particle>& copy) {
  CreateParticleList();
  for (const Particle& p : copy) {
    AddParticle(p.position.x, p.position.y, p.position.z, p.velocity.x, p.velocity.y, p.velocity.z, p.colour[0],
                p.colour[1], p.colour[2], p.life, p.size, p.eye, p.target);
  }
}

// What the comparisons found so far.
struct Comparison {
  bool armed = false;
  int frames = 0;
  int backgroundMismatches = 0;  // frames that could not be put back exactly
  int worstDifference = 0;
  double worstDifferentShare = 0.0;
  double worstBeyondShare = 0.0;
  size_t particlesDrawn = 0;
};
Comparison Compared;

void CompareWithReference(const ParticlePassVariant& variant) {
  const std::vector<uint8_t> background = ReadFrame();
  const std::vector<Particle> particles = CopyParticles();

  const RenderState before = SaveRenderState();
  ReferenceParticlePass(variant);
  const std::vector<uint8_t> reference = ReadFrame();
  RestoreRenderState(before);

  RestoreParticles(particles);
  WriteFrame(background);
  if (ReadFrame() != background) ++Compared.backgroundMismatches;

  __real__Z21BillboardParticlePassRK19ParticlePassVariant(variant);
  const std::vector<uint8_t> fast = ReadFrame();

  size_t different = 0;
  size_t beyond = 0;
  for (size_t k = 0; k < fast.size(); k += 4) {
    int worst = 0;
    for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(fast[k + c] - reference[k + c]));
    if (worst > 0) ++different;
    if (worst > MaxChannelDifference) ++beyond;
    Compared.worstDifference = std::max(Compared.worstDifference, worst);
  }
  const double pixels = static_cast<double>(Width) * Height;
  Compared.worstDifferentShare = std::max(Compared.worstDifferentShare, different / pixels);
  Compared.worstBeyondShare = std::max(Compared.worstBeyondShare, beyond / pixels);
  Compared.particlesDrawn += particles.size();
  ++Compared.frames;
}

}  // namespace

// Every call of the segments lands here (the linker's --wrap); outside a comparison it is
// the real pass alone.
extern "C" void __wrap__Z21BillboardParticlePassRK19ParticlePassVariant(const ParticlePassVariant& variant) {
  if (Compared.armed)
    CompareWithReference(variant);
  else
    __real__Z21BillboardParticlePassRK19ParticlePassVariant(variant);
}

namespace {

class ParticleReference : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    previousDirectory_ = std::filesystem::current_path();
    const char* data = std::getenv("VANTRELLINE_DATA_DIR");
    ASSERT_TRUE(data && std::filesystem::exists(std::filesystem::path(data) / "music.mp3")) << "no data set";
    std::filesystem::current_path(data);
    context_ = std::make_unique<GlTestContext>(Width, Height);
    ASSERT_TRUE(context_->ok());
    ASSERT_TRUE(LoadShowAssets(Width, Height));
  }
  static void TearDownTestSuite() {
    context_.reset();
    std::filesystem::current_path(previousDirectory_);
  }
  void SetUp() override {
    ASSERT_TRUE(context_ && context_->ok());
    Compared = {};
  }

  // Draws frames on the fixed-step clock from `from` until `at`, comparing the passes on
  // every `every`-th frame and on the last.
  static void Run(void (*segment)(int32_t), int32_t from, int32_t at, int every) {
    for (int frame = 0;; ++frame) {
      const int32_t t = from + frame * 1000 / Fps;
      if (t > at) break;
      const bool last = from + (frame + 1) * 1000 / Fps > at;
      Compared.armed = last || frame % every == 0;
      DrawShowFrame(segment, t, Fps);
      Compared.armed = false;
    }
  }

  static inline std::filesystem::path previousDirectory_;
  static inline std::unique_ptr<GlTestContext> context_;
};

TEST_F(ParticleReference, FastPassIsVisuallyIdenticalToTheReference) {
  struct Case {
    const char* name;
    void (*segment)(int32_t);
    int32_t from, at;  // a warm-up of 2.5 s fills the list to its steady population
  };
  const Case cases[] = {
      {"wave grid", WaveGridBurst, 77500, 80000},
      {"laboratory", LabVentilator, 97500, 100000},
      {"greetings", GreetingsScroller, 132500, 135000},
      {"smoke", LabSmoke, 157500, 160000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Compared = {};
    CreateParticleList();
    Run(c.segment, c.from, c.at, 50);
    ASSERT_GT(Compared.frames, 0);
    EXPECT_EQ(Compared.backgroundMismatches, 0) << "the frame under the pass was not put back exactly";
    EXPECT_GT(Compared.particlesDrawn, 0u);
    EXPECT_LT(Compared.worstDifferentShare, MaxDifferentPixelShare);
    EXPECT_LT(Compared.worstBeyondShare, MaxBeyondDifferenceShare) << "largest difference " << Compared.worstDifference;
    std::printf("%-10s %d frames, %zu sprites: at most %.3f %% of the pixels differ, %.4f %% by more than %d/255; "
                "largest difference %d/255\n",
                c.name, Compared.frames, Compared.particlesDrawn, 100.0 * Compared.worstDifferentShare,
                100.0 * Compared.worstBeyondShare, MaxChannelDifference, Compared.worstDifference);
  }
}

}  // namespace
