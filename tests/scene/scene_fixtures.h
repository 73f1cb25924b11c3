// Small scenes built in code for the scene tests.
#pragma once

#include <memory>
#include <vector>

#include "scene/scene_model.h"

inline std::shared_ptr<std::vector<VectorKey>> MakeTrack(std::vector<VectorKey> keys) {
  return std::make_shared<std::vector<VectorKey>>(std::move(keys));
}

// A camera-only scene with the given tracks and their counts.
inline Scene MakeCameraScene(std::vector<VectorKey> eye, std::vector<VectorKey> target) {
  Scene scene;
  scene.Name = "camera";
  scene.FieldOfView = 0.7854f;
  scene.FarPlane = 10.0f;
  scene.CamPositionKeys = MakeTrack(std::move(eye));
  scene.CamTargetKeys = MakeTrack(std::move(target));
  return scene;
}

// Two materials and two objects using every optional part of the format: "quad" has
// texture coordinates, colour vertices and all three key tracks; "strip" has neither
// optional array but a stale TexCoordCount that the format must skip.
inline Scene MakeFixtureScene() {
  Scene scene = MakeCameraScene({{0, 0, -5, 1}, {50, 2, -5, 1}}, {{0, 0, 0, 0}, {40, 1, 0, 0}});
  scene.Name = "fixture";
  scene.Reserved = 7;
  scene.NearPlane = 0.25f;
  scene.Materials = {
      Material{.Name = "mat0", .TextureFile = "a.tga", .AdditiveLevel = 0, .TextureName = 3, .UScale = 2,
               .VScale = 0.5f, .AlphaMode = 1, .Textured = 1},
      Material{.Name = "mat1", .TextureFile = "", .AdditiveLevel = 0.5f, .TextureName = 0, .UScale = 1,
               .VScale = 1, .AlphaMode = 0, .Textured = 0},
  };

  SceneObject quad;
  quad.Name = "quad";
  quad.Vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  quad.HasTexCoords = 1;
  quad.TexCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  quad.HasCVertices = 1;
  quad.CVertices = {{1, 0.5f, 0.25f}, {0, 1, 0}};
  quad.Faces = {{{0, 1, 2}}, {{0, 2, 3}}};
  quad.TFaces = {{{0, 1, 2}}, {{0, 2, 3}}};
  quad.CFaces = {{{0, 0, 0}}, {{1, 1, 1}}};
  quad.MaterialIndex = 0;
  quad.PositionKeys = {{0, 0, 0, 0}, {10, 1, 2, 3}};
  quad.RotateKeys = {{RotateKey{.Frame = 4, .Values = {0.1f, 0.2f, 0.3f, 0.4f}}}};
  quad.ScaleKeys = {{0, 1, 1, 1}};

  SceneObject strip;
  strip.Name = "strip";
  strip.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  strip.Faces = {{{0, 1, 2}}};
  strip.MaterialIndex = 1;
  strip.AbsentTexCoordCount = 5;  // a count without its array, as a file may hold one

  scene.Objects = {quad, strip};
  return scene;
}
