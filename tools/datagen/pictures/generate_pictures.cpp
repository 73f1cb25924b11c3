// Writes every 2D picture of the loading list into out/texture/.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "datagen.h"
#include "pictures_internal.h"

namespace {

// Builds a list of jobs, each pairing a file name and an encoding with a function that paints a
// canvas, then runs them in list order. One text renderer is opened up front and lent to each
// maker in turn. The first failure is printed to stderr and ends the run with a return value of 1,
// leaving files already written in place.
enum class Format { Jpeg, Tga };

struct PictureJob {
  std::string file;
  Format format;
  std::function<Canvas(TextRenderer&)> make;
};

std::vector<PictureJob> PictureJobs() {
  // Makers that need no renderer are wrapped in a lambda to fit the common signature.
  std::vector<PictureJob> jobs = {
      {LoadingPicture, Format::Jpeg, MakeLoadingStrip},
      {BorderPicture, Format::Jpeg, MakeBorder},
      {BubblePicture, Format::Tga, [](TextRenderer&) { return MakeBubbleSprite(); }},
      {SmokePicture, Format::Tga, [](TextRenderer&) { return MakeSmokeSprite(); }},
      {GroupLogoPicture, Format::Jpeg, MakeGroupLogo},
      {TitlePicture, Format::Jpeg, MakeTitleCard},
      {CornerLogoPicture, Format::Jpeg, MakeCornerLogo},
      {LensPicture, Format::Tga, [](TextRenderer&) { return MakeLensSprite(); }},
      {DoctorPicture, Format::Jpeg, MakeDoctor},
      {GlasswarePicture, Format::Jpeg, MakeGlassware},
      {CreditsPicture, Format::Jpeg, MakeCredits},
      {GridPicture, Format::Tga, [](TextRenderer&) { return MakeGridTexture(); }},
      {GreetingsPicture, Format::Tga, MakeGreetingsStrip},
  };
  // File numbers start at 1 but frames at 0, so frame 0 goes to BrainFramePicture(1). The lambda
  // copies frame because it runs after this loop has ended.
  for (int frame = 0; frame < BrainFrameCount; ++frame) {
    jobs.push_back({BrainFramePicture(frame + 1), Format::Jpeg,
                    [frame](TextRenderer& text) { return MakeBrainFrame(text, frame); }});
  }
  return jobs;
}

}  // namespace

int GeneratePictures(const std::filesystem::path& out) {
  const std::filesystem::path folder = out / PictureFolder;
  TextRenderer text;
  std::string error;
  // The renderer is opened only if the folders were made.
  if (!MakeDataFolders(out, error) || !text.Open(error)) {
    std::fprintf(stderr, "vantrelline-datagen: %s\n", error.c_str());
    return 1;
  }
  for (const PictureJob& job : PictureJobs()) {
    const Canvas canvas = job.make(text);
    const std::filesystem::path file = folder / job.file;
    const bool written = job.format == Format::Jpeg ? WriteJpeg(canvas, file, error) : WriteTga(canvas, file, error);
    if (!written) {
      std::fprintf(stderr, "vantrelline-datagen: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
