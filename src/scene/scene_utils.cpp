/*
 * Loads the pictures of a scene's materials, lends one scene's camera to another, finds or hides
 * objects by name, and prints a scene as text. The operations work directly on a Scene the caller
 * owns and keep no state of their own. Loading textures also settles each material's AlphaMode,
 * which the renderer uses to choose a drawing pass, so it has to run before the scene is drawn.
 * The name operations share one rule for cutting long names, while the dump walks header,
 * materials, objects and camera keys in a fixed order through small row printers.
 */
#include "scene/scene_utils.h"

#include <initializer_list>
#include <optional>
#include <utility>

#include "base/file_names.h"
#include "scene/scene_file.h"

namespace {

const char* FlagText(uint8_t flag) { return flag ? "TRUE" : "FALSE"; }

// Written by length and not through a format string, so a percent sign in a name comes out
// unchanged.
void DumpName(FILE* out, const SceneName& name) {
  std::fwrite(name.data(), 1, name.size(), out);
  std::fputc('\n', out);
}

void DumpInt(FILE* out, long long value) { std::fprintf(out, "%lld\n", value); }
void DumpReal(FILE* out, float value) { std::fprintf(out, "%.4f\n", value); }

// One row per element: its index, then its values separated by one space.
void DumpRow(FILE* out, size_t index, std::initializer_list<float> values) {
  std::fprintf(out, "%zu", index);
  for (float value : values) std::fprintf(out, " %.4f", value);
  std::fputc('\n', out);
}

// Each row is index, key frame, then x, y, z: a second key at frame 25 with (1, 0, -2.5) prints "1
// 25 1.0000 0.0000 -2.5000".
void DumpKeyRows(FILE* out, const char* label, const std::vector<VectorKey>& keys) {
  std::fprintf(out, "%s\n", label);
  for (size_t i = 0; i < keys.size(); ++i) {
    std::fprintf(out, "%zu %d %.4f %.4f %.4f\n", i, keys[i].Frame, keys[i].x, keys[i].y, keys[i].z);
  }
}

void DumpFaceRows(FILE* out, const char* label, const std::vector<FaceIndices>& faces) {
  std::fprintf(out, "%s\n", label);
  for (size_t i = 0; i < faces.size(); ++i) {
    std::fprintf(out, "%zu %d %d %d\n", i, faces[i].Corners[0], faces[i].Corners[1], faces[i].Corners[2]);
  }
}

void DumpObject(FILE* out, size_t index, const SceneObject& o) {
  DumpInt(out, static_cast<long long>(index));
  DumpName(out, o.Name);
  for (int32_t value : {o.VertexCount(), o.CVertexCount(), o.TexCoordCount(), o.FaceCount(), o.MaterialIndex,
                        o.PositionKeyCount(), o.RotateKeyCount(), o.ScaleKeyCount()}) {
    DumpInt(out, value);
  }
  std::fprintf(out, "%s\n%s\n", FlagText(o.HasTexCoords), FlagText(o.HasCVertices));

  // Section labels are printed even when no rows follow, so every object has the same sequence of
  // headings.
  std::fprintf(out, "  Vertex\n");
  for (size_t i = 0; i < o.Vertices.size(); ++i) DumpRow(out, i, {o.Vertices[i].x, o.Vertices[i].y, o.Vertices[i].z});
  std::fprintf(out, "  CVertex\n");
  if (o.HasCVertices) {
    for (size_t i = 0; i < o.CVertices.size(); ++i) {
      DumpRow(out, i, {o.CVertices[i].r, o.CVertices[i].g, o.CVertices[i].b});
    }
  }
  std::fprintf(out, "  TEXCOORD\n");
  if (o.HasTexCoords) {
    for (size_t i = 0; i < o.TexCoords.size(); ++i) DumpRow(out, i, {o.TexCoords[i].u, o.TexCoords[i].v});
  }
  DumpFaceRows(out, "  FACE", o.Faces);
  // The conditional yields a temporary vector, a copy of the faces or an empty one, which lives
  // until the call returns.
  DumpFaceRows(out, "  TFACE", o.HasTexCoords ? o.TFaces : std::vector<FaceIndices>{});
  DumpFaceRows(out, "  CFACE", o.HasCVertices ? o.CFaces : std::vector<FaceIndices>{});
  DumpKeyRows(out, "  Position", o.PositionKeys);
  DumpKeyRows(out, "  Scale", o.ScaleKeys);
  std::fprintf(out, "  Rotate\n");
  for (size_t i = 0; i < o.RotateKeys.size(); ++i) {
    const RotateKey& k = o.RotateKeys[i];
    std::fprintf(out, "%zu %d %.4f %.4f %.4f %.4f\n", i, k.Frame, k.Values[0], k.Values[1], k.Values[2],
                 k.Values[3]);
  }
}

// Names given by callers compare on their first 255 characters, as stored names do.
std::string CutName(const std::string& name) { return name.substr(0, SceneNameMax); }

// Changes every object with the name; without a match nothing happens. The flag is honoured by
// RenderScene's passes only: DrawSceneObject does not test it, so a hidden object can still be
// drawn by index.
void SetVisibility(Scene& scene, const std::string& name, uint8_t visible) {
  const std::string key = CutName(name);
  for (SceneObject& object : scene.Objects) {
    if (object.Name == key) object.Visible = visible;
  }
}

}  // namespace

std::vector<PictureFailure> LoadSceneTextures(Scene& scene, const std::string& directory) {
  std::vector<PictureFailure> failures;
  for (Material& material : scene.Materials) {
    const std::string path = ResolveDataPath(directory + "\\" + material.TextureFile);
    std::optional<PictureFailure> failure;
    TextureImage* image = DecodePicture(path, material.TextureFile, failure);
    // Runs for a null image too, so a material whose picture failed still gets a texture under its
    // TextureName.
    CreateTextureFromImage(image, material.TextureName);
    // Must be read before FreeImage releases the picture. A failed picture gives 0, which puts the
    // material in the opaque or additive pass, depending on AdditiveLevel.
    material.AlphaMode = image ? image->ImageAlpha : 0;
    FreeImage(image);
    if (failure) failures.push_back(std::move(*failure));
  }
  return failures;
}

// Keys and tangents are replaced together because they describe the same tracks. Objects and
// materials of the target stay as they are, so its geometry is then seen through the source's
// camera.
void CopyCamera(Scene& target, const Scene& source) {
  target.FieldOfView = source.FieldOfView;
  target.NearPlane = source.NearPlane;
  target.FarPlane = source.FarPlane;
  target.CamPositionKeys = source.CamPositionKeys;
  target.CamTargetKeys = source.CamTargetKeys;
  target.CamPositionTangents = source.CamPositionTangents;
  target.CamTargetTangents = source.CamTargetTangents;
}

// The scan runs to the end so that a later duplicate replaces an earlier one: with names A, B, A,
// looking up A gives 2. The answer for a missing name is positive, so callers must compare with
// ObjectNotFound, not test for a negative index.
int32_t FindObject(const Scene& scene, const std::string& name) {
  const std::string key = CutName(name);
  int32_t found = ObjectNotFound;
  for (size_t index = 0; index < scene.Objects.size(); ++index) {
    if (scene.Objects[index].Name == key) found = static_cast<int32_t>(index);
  }
  return found;
}

void HideObject(Scene& scene, const std::string& name) { SetVisibility(scene, name, 0); }
void ShowObject(Scene& scene, const std::string& name) { SetVisibility(scene, name, 1); }

void DumpScene(const Scene& scene, FILE* out) {
  std::fprintf(out, " Header\n");
  DumpName(out, scene.Name);
  DumpInt(out, scene.Reserved);
  DumpInt(out, scene.MaterialCount());
  DumpInt(out, scene.ObjectCount());
  DumpReal(out, scene.FieldOfView);
  DumpReal(out, scene.NearPlane);
  DumpReal(out, scene.FarPlane);
  DumpInt(out, scene.CamPositionCount());
  DumpInt(out, scene.CamTargetCount());

  std::fprintf(out, " Materials\n");
  for (size_t i = 0; i < scene.Materials.size(); ++i) {
    const Material& m = scene.Materials[i];
    DumpInt(out, static_cast<long long>(i));
    DumpName(out, m.Name);
    DumpName(out, m.TextureFile);
    DumpReal(out, m.AdditiveLevel);
    DumpInt(out, m.TextureName);
    DumpReal(out, m.UScale);
    DumpReal(out, m.VScale);
    DumpInt(out, m.AlphaMode);
    std::fprintf(out, "%s\n", FlagText(m.Textured));
  }

  std::fprintf(out, " Objects\n");
  for (size_t i = 0; i < scene.Objects.size(); ++i) DumpObject(out, i, scene.Objects[i]);

  std::fprintf(out, " Camerakeys\n");
  DumpKeyRows(out, "  CamPosition", TrackKeys(scene.CamPositionKeys));
  DumpKeyRows(out, "  CamTarget", TrackKeys(scene.CamTargetKeys));
  std::fprintf(out, "Scene dumped\n");
}

// LoadSceneTextures is not called here, so the AlphaMode values printed are the ones LoadScene
// left.
int32_t DumpSceneFile(const std::string& path) {
  Scene scene;
  if (int32_t code = LoadScene(scene, path); code != 0) return code;
  DumpScene(scene, stdout);
  return 0;
}
