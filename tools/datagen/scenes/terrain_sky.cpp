// The landscape's sky box: five faces painted from one sky function, so they meet without a seam.
#include <cmath>
#include <string>

#include "scene_paint.h"
#include "terrain_parts.h"

namespace {

struct SkyFace {
  const char* file;
  Vec3 forward, right, up;  // as seen from inside the box
};

const std::array<SkyFace, 5> SkyFaces = {{
    {SkyBoxPictures[0], {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {SkyBoxPictures[1], {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},
    {SkyBoxPictures[2], {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    {SkyBoxPictures[3], {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {SkyBoxPictures[4], {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
}};

// Distant mountains: their height above the horizon (radians) by azimuth; a sum of whole
// waves, so it closes round the circle.
float MountainHeight(float azimuth) {
  return 0.030f + 0.018f * std::sin(2 * azimuth + 0.7f) + 0.012f * std::sin(5 * azimuth + 2.1f) +
         0.007f * std::sin(11 * azimuth + 0.4f) + 0.004f * std::sin(23 * azimuth + 1.3f);
}

// Colour of the sky in a direction from the centre of the box. Every face is painted from
// this one function, so the faces meet without a seam.
Colour SkyColour(Vec3 direction) {
  const Vec3 d = Normalised(direction);
  const float elevation = std::asin(std::clamp(d.z, -1.0f, 1.0f));
  const float azimuth = std::atan2(d.y, d.x);
  const float height = std::clamp(elevation / (std::numbers::pi_v<float> / 2), 0.0f, 1.0f);
  Colour sky = MixColour(Rgb(206, 218, 228), Rgb(70, 118, 196), std::pow(height, 0.45f));
  const float toSun = std::max(0.0f, Dot(d, SunDirection));
  sky = sky + Rgb(255, 226, 170) * (0.35f * std::pow(toSun, 14.0f) + 1.2f * std::pow(toSun, 900.0f));
  if (d.z > 0.01f) {
    // Clouds on a flat layer high above: project the direction onto it.
    const float px = d.x / d.z, py = d.y / d.z;
    const float n = FractalNoise(px * 1.3f + 40, py * 1.3f + 40, 6, 7);
    const float cover = SmoothStep(0.50f, 0.72f, n) * SmoothStep(0.04f, 0.30f, elevation);
    const float shade = FractalNoise(px * 1.3f + 40.3f, py * 1.3f + 40.4f, 4, 7);  // lit from the sun's side
    const Colour cloud = MixColour(Rgb(250, 248, 244), Rgb(168, 176, 192), SmoothStep(0.45f, 0.8f, shade));
    sky = MixColour(sky, cloud, cover * 0.9f);
  }
  const float mountain = MountainHeight(azimuth);
  if (elevation < mountain) {
    const float depth = std::clamp((mountain - elevation) / 0.08f, 0.0f, 1.0f);
    const float ridge = FractalNoise(azimuth * 40 + 100, elevation * 200, 3, 9);
    const Colour far = MixColour(Rgb(150, 168, 186), Rgb(108, 128, 146), depth);
    sky = MixColour(far, Rgb(96, 112, 122), 0.25f * ridge);
  }
  if (elevation < 0) sky = MixColour(sky, Rgb(92, 108, 104), SmoothStep(0.0f, 0.15f, -elevation));
  return sky;
}

}  // namespace

bool WriteSkyFaces(const std::filesystem::path& out, std::string& error) {
  for (const SkyFace& face : SkyFaces) {
    Canvas canvas(SkyPixels, SkyPixels);
    FillCanvas(canvas, [&](float px, float py) {
      // Texel centres run edge to edge (s, t = 0..1), so neighbouring faces share their border.
      const float s = (px - 0.5f) / (SkyPixels - 1), t = 1.0f - (py - 0.5f) / (SkyPixels - 1);
      return SkyColour(face.forward + face.right * (2 * s - 1) + face.up * (2 * t - 1));
    });
    if (!WriteMaterialPicture(canvas, out, face.file, error)) return false;
  }
  return true;
}

void AddSkyBox(Scene& scene) {
  // Texture coordinates stop half a texel inside the picture: the faces are clamped, and
  // this keeps the border colour out of their edges.
  const float inset = 0.5f / SkyPixels;
  const Vec3 centre{0, 0, SkyCentreZ};
  for (const SkyFace& face : SkyFaces) {
    const int material = AddMaterial(scene, {face.file, face.file});
    MeshBuilder mesh(std::string("sky_") + face.file, material, [](Vec3, Vec3) { return Colour{1, 1, 1}; });
    auto corner = [&](float s, float t) { return centre + (face.forward + face.right * s + face.up * t) * SkyHalf; };
    mesh.AddQuad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1), inset, inset, 1 - inset, 1 - inset);
    mesh.DropColours();
    AddObject(scene, mesh);
  }
}
