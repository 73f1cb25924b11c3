// Only the render layer and the platform (its GL header and each platform's window code)
// name GL: any other source that calls a GL or GLU function, uses a GL constant or type, or
// includes the GL headers fails here with its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// The folders, under src, whose sources own GL.
constexpr const char* GlOwners[] = {"render/", "platform/"};

bool MayNameGl(const fs::path& relative) {
  const std::string path = relative.generic_string();
  return std::ranges::any_of(GlOwners, [&](const char* owner) { return path.starts_with(owner); });
}

TEST(GlOwner, OnlyTheRenderLayerAndTheWindowCodeNameGl) {
  const fs::path sources = VANTRELLINE_SOURCE_DIR;
  const std::regex glName(R"(\b(glu?[A-Z]\w*\s*\(|GL_[A-Z]\w*|GL(u?int|float|double|enum|boolean|sizei)\b)|GL/|platform/gl\.h)");
  int checked = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sources)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    const fs::path relative = fs::relative(entry.path(), sources);
    if (MayNameGl(relative)) continue;
    ++checked;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      EXPECT_FALSE(std::regex_search(line, glName)) << relative.generic_string() << ":" << number << ": " << line;
    }
  }
  EXPECT_GT(checked, 0) << "no sources found under " << sources;
}

}  // namespace
