// The state of the show right after loading, saved once and put back on every jump.
// Camera key arrays are never written after loading, so keeping the scenes' shared
// references is enough to put their cameras back.
#include "segments/timeline_state.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <vector>

#include "fx/particle_list.h"
#include "fx/random.h"
#include "render/render.h"
#include "scene/scene_model.h"
#include "scene/scene_utils.h"
#include "segments/load_assets.h"
#include "segments/particle_pass.h"
#include "segments/timeline_pass.h"

namespace {

struct LoadedState {
  RandomState random;
  std::vector<Particle> particles;  // after the sentinel, in list order
  Vec3 viewEye;
  Vec3 viewTarget;
  SceneEngineState sceneEngine;
  std::vector<Scene> cameras;  // camera fields only (CopyCamera), one per scene of AllScenes
  GridMesh waveGrid;
  float sceneFrame = 0;
  RenderState render;
  bool renderSaved = false;
};
LoadedState Loaded;

std::vector<Scene*> AllScenes() {
  std::vector<Scene*> scenes;
  for (Scene& scene : Assets.TerrainCameraScenes) scenes.push_back(&scene);
  for (Scene* scene : {&Assets.TerrainScene, &Assets.TerrainShadowScene, &Assets.LabScene}) scenes.push_back(scene);
  for (Scene& scene : Assets.LabCameraScenes) scenes.push_back(&scene);
  for (Scene* scene : {&Assets.Cam2Scene, &Assets.GreetsScene}) scenes.push_back(scene);
  return scenes;
}

}  // namespace

void SaveLoadedState() {
  Loaded.random = RandomGenerator;
  Loaded.particles.clear();
  if (ParticleList.ParticleFirst) {
    for (const Particle* p = ParticleList.ParticleFirst->next; p; p = p->next) Loaded.particles.push_back(*p);
  }
  Loaded.viewEye = ViewEye;
  Loaded.viewTarget = ViewTarget;
  Loaded.sceneEngine = SceneEngine;
  Loaded.cameras.clear();
  for (const Scene* scene : AllScenes()) CopyCamera(Loaded.cameras.emplace_back(), *scene);
  Loaded.waveGrid = Assets.WaveGrid;
  Loaded.sceneFrame = SceneFrame;
}

void RestoreLoadedState() {
  RandomGenerator = Loaded.random;
  CreateParticleList();
  for (const Particle& p : Loaded.particles) {
    AddParticle(p.position.x, p.position.y, p.position.z, p.velocity.x, p.velocity.y, p.velocity.z, p.colour[0],
                p.colour[1], p.colour[2], p.life, p.size, p.eye, p.target);
  }
  ViewEye = Loaded.viewEye;
  ViewTarget = Loaded.viewTarget;
  SceneEngine = Loaded.sceneEngine;
  std::vector<Scene*> scenes = AllScenes();
  for (size_t k = 0; k < scenes.size() && k < Loaded.cameras.size(); ++k) CopyCamera(*scenes[k], Loaded.cameras[k]);
  Assets.WaveGrid = Loaded.waveGrid;
  SceneFrame = Loaded.sceneFrame;
}

void SaveLoadedRenderState() {
  Loaded.render = SaveRenderState();
  Loaded.renderSaved = true;
}

void RestoreLoadedRenderState() {
  if (Loaded.renderSaved) RestoreRenderState(Loaded.render);
}
