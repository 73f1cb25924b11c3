// Immediate-mode scene drawing. Units: FieldOfView in radians (degrees for GLU);
// NearPlane/FarPlane in eye units after the uniform projection scale; frames as in
// scene_animation.h. DrawSceneObject is the hot loop of the whole program on a software
// renderer: everything per object is looked up once, the per-corner work is the GL calls.
#include "scene/scene_renderer.h"

#include <cstdlib>
#include <numbers>

#include "platform/gl.h"
#include "platform/message_box.h"
#include "platform/process_exit.h"
#include "scene/scene_animation.h"

namespace {

constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;
constexpr GLdouble CameraUp[3] = {0.0, 0.0, 1.0};  // scenes are z-up

// Ends the program when the scene has no camera to evaluate.
void RequireCameraTracks(const Scene& scene) {
  if (scene.CamPositionCount > 0 && scene.CamTargetCount > 0) return;
  ShowMessageBox("Rendering error", "Scene not renderable without camera animation target and position track",
                 MessageBoxKind::Information);
  ExitProgram(ExitNoCameraScene);
}

// Depth test on, texture and model-view identity, then the whole camera in the projection
// matrix: perspective, a uniform scale, look-at. Leaves the matrix mode at GL_PROJECTION.
void SetupPerspective(const Scene& scene, float scale, const Vec3& eye, const Vec3& target) {
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(scene.FieldOfView * DegreesPerRadian, SceneAspect, scene.NearPlane, scene.FarPlane);
  glScalef(scale, scale, scale);
  gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, CameraUp[0], CameraUp[1], CameraUp[2]);
}

// The object's material, or null when the object cannot be drawn with one.
const Material* MaterialOf(const Scene& scene, const SceneObject& object) {
  if (!object.MaterialValid || object.MaterialIndex < 0 ||
      static_cast<size_t>(object.MaterialIndex) >= scene.Materials.size()) {
    return nullptr;
  }
  return &scene.Materials[static_cast<size_t>(object.MaterialIndex)];
}

size_t ObjectTotal(const Scene& scene) {
  return scene.ObjectCount > 0 && static_cast<size_t>(scene.ObjectCount) < scene.Objects.size()
             ? static_cast<size_t>(scene.ObjectCount)
             : scene.Objects.size();
}

enum class ScenePass { Opaque, Additive, AlphaTested };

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
  const size_t total = ObjectTotal(scene);
  for (size_t index = 0; index < total; ++index) {
    const SceneObject& object = scene.Objects[index];
    if (!object.Visible) continue;
    const Material* material = MaterialOf(scene, object);
    if (!material || !DrawnInPass(*material, pass)) continue;
    if (pass == ScenePass::Additive) {
      SetSceneColour(material->AdditiveLevel, material->AdditiveLevel, material->AdditiveLevel);
    }
    DrawSceneObject(scene, static_cast<int32_t>(index), frame);
  }
}

}  // namespace

void RenderScene(const Scene& scene, float frame) {
  RequireCameraTracks(scene);
  EvaluateCamera(scene, frame, SceneEngine.CameraEye, SceneEngine.CameraTarget);
  SetupPerspective(scene, SceneEngine.WorldScale, SceneEngine.CameraEye, SceneEngine.CameraTarget);

  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  DrawPass(scene, frame, ScenePass::Opaque);

  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDepthMask(GL_FALSE);
  DrawPass(scene, frame, ScenePass::Additive);
  SetSceneColour(1.0f, 1.0f, 1.0f);

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, AlphaTestReference);
  DrawPass(scene, frame, ScenePass::AlphaTested);

  glDisable(GL_ALPHA_TEST);
  glDepthMask(GL_TRUE);
}

void DrawSceneObject(const Scene& scene, int32_t objectIndex, float frame) {
  if (objectIndex < 0 || static_cast<size_t>(objectIndex) >= ObjectTotal(scene)) return;
  const SceneObject& object = scene.Objects[static_cast<size_t>(objectIndex)];
  const Material* material = MaterialOf(scene, object);
  if (!material) return;  // reported at load

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (object.PositionKeyCount != 0) {
    const Vec3 position = InterpolateObjectPosition(scene, objectIndex, frame);
    glTranslatef(position.x, position.y, position.z);
  }
  if (material->Textured) {
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  glBindTexture(GL_TEXTURE_2D, material->TextureName);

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
    glColor3f(red, green, blue);
    glBegin(GL_POLYGON);
    for (int corner = 0; corner < 3; ++corner) {
      if (withTexCoords) {
        const TexCoord& t = texCoords[tFaces[face].Corners[corner]];
        glTexCoord2f(uScale * t.u, 1.0f - vScale * t.v);
      } else if (textured) {
        glTexCoord2f(0.0f, 0.0f);
      }
      if (withColours) {
        const ColourVertex& c = colours[cFaces[face].Corners[corner]];
        glColor3f(c.r * red, c.g * green, c.b * blue);
      }
      const Vec3& v = vertices[faces[face].Corners[corner]];
      glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
  }
  glPopMatrix();
}

void SetupSceneCamera(const Scene& scene, float frame) {
  RequireCameraTracks(scene);
  Vec3 eye, target;
  EvaluateCamera(scene, frame, eye, target);
  SetupPerspective(scene, SetupProjectionScale, eye, target);
}

void SetupCameraLookAt(const Scene& scene, const Vec3& eye, const Vec3& target) {
  SetupPerspective(scene, SetupProjectionScale, eye, target);
}

void SetSceneColour(float r, float g, float b) {
  SceneEngine.SceneColour[0] = r;
  SceneEngine.SceneColour[1] = g;
  SceneEngine.SceneColour[2] = b;
}

void ClearFrame() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
