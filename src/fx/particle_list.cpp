/*
 * Keeps particles in a linked list whose nodes are recycled through a free list.
 * CreateParticleList must run first, since AddParticle links behind ParticleLast without a null
 * check. A node's next field serves the list while it is linked and the free list afterwards, so
 * it belongs to one of them at a time.
 */
#include "fx/particle_list.h"

#include <memory>
#include <vector>

ParticleListState ParticleList;

namespace {
// Nodes are carved from blocks of this many; a block is never freed, its nodes cycle
// through the free list, so a steady population stops allocating once the pool fits it.
constexpr size_t ParticleBlockSize = 1024;

struct ParticlePoolState {
  std::vector<std::unique_ptr<Particle[]>> blocks;
  Particle* freeList = nullptr;  // chained through `next`
};
ParticlePoolState ParticlePool;

Particle* TakeNode() {
  if (!ParticlePool.freeList) {
    ParticlePool.blocks.push_back(std::make_unique<Particle[]>(ParticleBlockSize));
    Particle* block = ParticlePool.blocks.back().get();
    // Pushing in index order means the block's last node is handed out first.
    for (size_t i = 0; i < ParticleBlockSize; ++i) {
      block[i].next = ParticlePool.freeList;
      ParticlePool.freeList = &block[i];
    }
  }
  Particle* node = ParticlePool.freeList;
  // The node keeps its old field values, including this stale link, so the caller has to set every
  // field.
  ParticlePool.freeList = node->next;
  return node;
}

void ReleaseNode(Particle* node) {
  node->prev = nullptr;
  node->next = ParticlePool.freeList;
  ParticlePool.freeList = node;
}
}  // namespace

size_t ParticlePoolCapacity() { return ParticlePool.blocks.size() * ParticleBlockSize; }

void CreateParticleList() {
  for (Particle* node = ParticleList.ParticleFirst; node;) {
    // Read before the release, which redirects next into the free list.
    Particle* next = node->next;
    ReleaseNode(node);
    node = next;
  }
  Particle* sentinel = TakeNode();
  *sentinel = Particle{};
  sentinel->velocity = Vec3{0.0f, -0.01f, 0.0f};
  sentinel->colour[0] = sentinel->colour[1] = sentinel->colour[2] = 1.0f;
  ParticleList.ParticleFirst = sentinel;
  ParticleList.ParticleLast = sentinel;
  ParticleList.ParticleCursor = nullptr;
  ParticleList.liveCount = 1;
}

void AddParticle(float px, float py, float pz, float vx, float vy, float vz, float r, float g, float b,
                 float life, float size, const Vec3& eye, const Vec3& target) {
  Particle* node = TakeNode();
  node->position = Vec3{px, py, pz};
  node->eye = eye;
  node->target = target;
  node->colour[0] = r;
  node->colour[1] = g;
  node->colour[2] = b;
  node->life = life;
  node->velocity = Vec3{vx, vy, vz};
  node->size = size;
  node->prev = ParticleList.ParticleLast;
  node->next = nullptr;
  ParticleList.ParticleLast->next = node;
  ParticleList.ParticleLast = node;
  ++ParticleList.liveCount;
}

void RemoveCurrentParticle() {
  Particle* node = ParticleList.ParticleCursor;
  if (node->prev) node->prev->next = node->next;
  else ParticleList.ParticleFirst = node->next;
  if (node->next) node->next->prev = node->prev;
  else ParticleList.ParticleLast = node->prev;
  // Stepping back lets a walk that then advances through next land on the removed node's
  // successor, so no particle is skipped.
  ParticleList.ParticleCursor = node->prev ? node->prev : node->next;
  --ParticleList.liveCount;
  // Released last, because this overwrites the links used above.
  ReleaseNode(node);
}
