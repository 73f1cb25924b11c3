// Writes every 2D picture of the loading list into out/texture/.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "datagen.h"
#include "pictures_internal.h"

namespace {

enum class Format { Jpeg, Tga };

struct PictureJob {
  std::string file;
  Format format;
  std::function<Canvas(TextRenderer&)> make;
};

std::vector<PictureJob> PictureJobs() {
  std::vector<PictureJob> jobs = {
      {"load.jpg", Format::Jpeg, MakeLoadingStrip},
      {"border.jpg", Format::Jpeg, MakeBorder},
      {"buborek.tga", Format::Tga, [](TextRenderer&) { return MakeBubbleSprite(); }},
      {"fust.tga", Format::Tga, [](TextRenderer&) { return MakeSmokeSprite(); }},
      {"tollervanquis.jpg", Format::Jpeg, MakeGroupLogo},
      {"vantrelline.jpg", Format::Jpeg, MakeTitleCard},
      {"corner_logo.jpg", Format::Jpeg, MakeCornerLogo},
      {"lens.tga", Format::Tga, [](TextRenderer&) { return MakeLensSprite(); }},
      {"doktorbacsi.jpg", Format::Jpeg, MakeDoctor},
      {"uvegek.jpg", Format::Jpeg, MakeGlassware},
      {"credits.jpg", Format::Jpeg, MakeCredits},
      {"texture.tga", Format::Tga, [](TextRenderer&) { return MakeGridTexture(); }},
      {"greets.tga", Format::Tga, MakeGreetingsStrip},
  };
  for (int frame = 0; frame < BrainFrameCount; ++frame) {
    char name[16];
    std::snprintf(name, sizeof name, "agy%02d.jpg", frame + 1);
    jobs.push_back({name, Format::Jpeg, [frame](TextRenderer& text) { return MakeBrainFrame(text, frame); }});
  }
  return jobs;
}

}  // namespace

int GeneratePictures(const std::filesystem::path& out) {
  const std::filesystem::path folder = out / "texture";
  TextRenderer text;
  std::string error;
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
