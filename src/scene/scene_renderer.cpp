// Scene drawing through the render layer's primitives. Units: FieldOfView in radians (degrees for GLU);
// NearPlane/FarPlane in eye units after the uniform projection scale; frames as in
// scene_animation.h. DrawSceneObject is the hot loop of the whole program on a software
// renderer: everything per object is looked up once, the per-corner work is the GL calls.
#include "scene/scene_renderer.h"

#include <cstdlib>
#include <numbers>

#include "render/render.h"
#include "scene/scene_animation.h"

namespace {

constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;
constexpr double CameraUp[3] = {0.0, 0.0, 1.0};  // scenes are z-up

// A scene without one of its camera tracks has no camera to evaluate.
bool HasCameraTracks(const Scene& scene) { return scene.CamPositionCount() > 0 && scene.CamTargetCount() > 0; }

// Texture and model-view identity, then the whole camera in the projection matrix:
// perspective, a uniform scale, look-at. Leaves the projection stack selected.
void SetupPerspective(const Scene& scene, float scale, const Vec3& eye, const Vec3& target) {
  ResetMatrices();
  Perspective(scene.FieldOfView * DegreesPerRadian, SceneAspect, scene.NearPlane, scene.FarPlane);
  Scale(scale, scale, scale);
  LookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, CameraUp[0], CameraUp[1], CameraUp[2]);
}

// The object's material, or null when the object cannot be drawn with one.
const Material* MaterialOf(const Scene& scene, const SceneObject& object) {
  if (!object.MaterialValid || object.MaterialIndex < 0 ||
      static_cast<size_t>(object.MaterialIndex) >= scene.Materials.size()) {
    return nullptr;
  }
  return &scene.Materials[static_cast<size_t>(object.MaterialIndex)];
}

enum class ScenePass { Opaque, Additive, AlphaTested };

// The passes' states: opaque objects write depth; additive and alpha-tested ones only test it.
constexpr DrawState OpaquePass = {BlendMode::Opaque, DepthTest::Less, true, false};
constexpr DrawState AdditivePass = {BlendMode::Additive, DepthTest::Less, false, false};
constexpr DrawState AlphaTestedPass = {BlendMode::AlphaBlend, DepthTest::Less, false, false, AlphaTestReference};

const DrawState& PassState(ScenePass pass) {
  switch (pass) {
    case ScenePass::Opaque: return OpaquePass;
    case ScenePass::Additive: return AdditivePass;
    case ScenePass::AlphaTested: return AlphaTestedPass;
  }
  return OpaquePass;
}

// Which pass of RenderScene draws objects of this material, if any.
bool DrawnInPass(const Material& material, ScenePass pass) {
  switch (pass) {
    case ScenePass::Opaque:
      return material.AlphaMode == 0 && material.AdditiveLevel == 0.0f;
    case ScenePass::Additive:
      return material.AlphaMode == 0 && material.AdditiveLevel > 0.0f;
    case ScenePass::AlphaTested:
      return material.AlphaMode == 1;
  }
  return false;
}

void DrawPass(const Scene& scene, float frame, ScenePass pass) {
  const size_t total = scene.Objects.size();
  for (size_t index = 0; index < total; ++index) {
    const SceneObject& object = scene.Objects[index];
    if (!object.Visible) continue;
    const Material* material = MaterialOf(scene, object);
    if (!material || !DrawnInPass(*material, pass)) continue;
    if (pass == ScenePass::Additive) {
      SetSceneColour(material->AdditiveLevel, material->AdditiveLevel, material->AdditiveLevel);
    }
    DrawSceneObject(scene, static_cast<int32_t>(index), frame, PassState(pass));
  }
}

}  // namespace

bool RenderScene(const Scene& scene, float frame) {
  if (!HasCameraTracks(scene)) return false;
  EvaluateCamera(scene, frame, SceneEngine.CameraEye, SceneEngine.CameraTarget);
  SetupPerspective(scene, SceneEngine.WorldScale, SceneEngine.CameraEye, SceneEngine.CameraTarget);

  DrawPass(scene, frame, ScenePass::Opaque);
  DrawPass(scene, frame, ScenePass::Additive);
  SetSceneColour(1.0f, 1.0f, 1.0f);
  DrawPass(scene, frame, ScenePass::AlphaTested);
  return true;
}

void DrawSceneObject(const Scene& scene, int32_t objectIndex, float frame, const DrawState& state) {
  if (objectIndex < 0 || static_cast<size_t>(objectIndex) >= scene.Objects.size()) return;
  const SceneObject& object = scene.Objects[static_cast<size_t>(objectIndex)];
  const Material* material = MaterialOf(scene, object);
  if (!material) return;  // reported at load

  SelectMatrix(MatrixStack::ModelView);
  PushMatrix();
  if (object.PositionKeyCount() != 0) {
    const Vec3 position = InterpolateObjectPosition(scene, objectIndex, frame);
    Translate(position.x, position.y, position.z);
  }
  DrawState objectState = state;
  objectState.textured = material->Textured != 0;
  BindTexture(material->TextureName);

  const SceneEngineState& engine = SceneEngine;
  const float red = engine.SceneColour[0];
  const float green = engine.SceneColour[1];
  const float blue = engine.SceneColour[2];
  const float uScale = material->UScale, vScale = material->VScale;

  const size_t faceTotal = object.Faces.size();
  const FaceIndices* faces = object.Faces.data();
  const Vec3* vertices = object.Vertices.data();
  const uint8_t* faceValid = object.FaceValid.size() >= faceTotal && !object.FaceValid.empty()
                                 ? object.FaceValid.data()
                                 : nullptr;
  const bool textured = material->Textured != 0;
  // Texture coordinates (and colours) need their index faces corner for corner.
  const bool withTexCoords = textured && object.HasTexCoords && object.TFaces.size() >= faceTotal;
  const bool withColours = object.HasCVertices && object.CFaces.size() >= faceTotal;
  const FaceIndices* tFaces = object.TFaces.data();
  const TexCoord* texCoords = object.TexCoords.data();
  const FaceIndices* cFaces = object.CFaces.data();
  const ColourVertex* colours = object.CVertices.data();

  for (size_t face = 0; face < faceTotal; ++face) {
    if (faceValid && !faceValid[face]) continue;
    SetColour(red, green, blue);
    BeginDraw(Primitive::Polygon, objectState);
    for (int corner = 0; corner < 3; ++corner) {
      if (withTexCoords) {
        const TexCoord& t = texCoords[tFaces[face].Corners[corner]];
        SetTexCoord(uScale * t.u, 1.0f - vScale * t.v);
      } else if (textured) {
        SetTexCoord(0.0f, 0.0f);
      }
      if (withColours) {
        const ColourVertex& c = colours[cFaces[face].Corners[corner]];
        SetColour(c.r * red, c.g * green, c.b * blue);
      }
      const Vec3& v = vertices[faces[face].Corners[corner]];
      EmitVertex(v.x, v.y, v.z);
    }
    EndDraw();
  }
  PopMatrix();
}

bool SetupSceneCamera(const Scene& scene, float frame) {
  if (!HasCameraTracks(scene)) return false;
  Vec3 eye, target;
  EvaluateCamera(scene, frame, eye, target);
  SetupPerspective(scene, SetupProjectionScale, eye, target);
  return true;
}

void SetupCameraLookAt(const Scene& scene, const Vec3& eye, const Vec3& target) {
  SetupPerspective(scene, SetupProjectionScale, eye, target);
}

void SetSceneColour(float r, float g, float b) {
  SceneEngine.SceneColour[0] = r;
  SceneEngine.SceneColour[1] = g;
  SceneEngine.SceneColour[2] = b;
}

void ClearFrame() { ClearColourAndDepth(); }
