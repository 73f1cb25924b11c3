// The one particle list of the program: a doubly linked list that starts with a sentinel
// node, which is never drawn, tested or removed. Segments append with AddParticle; the
// particle pass walks it with ParticleCursor and unlinks dead particles with
// RemoveCurrentParticle. Add and remove are constant-time; nodes come from a free-list
// pool, so a steady population allocates nothing per frame.
#pragma once

#include <cstddef>

#include "fx/vec3.h"

struct Particle {
  Vec3 position;
  Vec3 eye;       // camera eye stored when the particle was added
  Vec3 target;    // camera look-at point stored when the particle was added
  float colour[3] = {0, 0, 0};
  float life = 0; // remaining life; the pass lowers it by 0.01 per frame
  Vec3 velocity;  // displacement added to position once per frame
  Particle* next = nullptr;
  Particle* prev = nullptr;
  float size = 0; // sprite size factor
};

struct ParticleListState {
  Particle* ParticleFirst = nullptr;
  Particle* ParticleLast = nullptr;
  Particle* ParticleCursor = nullptr;
  size_t liveCount = 0;  // nodes linked, the sentinel included
};
extern ParticleListState ParticleList;

// Starts the list afresh with its sentinel: position (0, 0, 0), velocity (0, -0.01, 0),
// colour (1, 1, 1), life 0, no neighbours. Earlier nodes go back to the pool.
void CreateParticleList();

// Appends a node after ParticleLast; eye and target are copied. The list must exist.
void AddParticle(float px, float py, float pz, float vx, float vy, float vz, float r, float g, float b,
                 float life, float size, const Vec3& eye, const Vec3& target);

// Unlinks the node under ParticleCursor, moves the cursor to its predecessor (or, with
// none, to its successor) and returns the node to the pool. The cursor must be on a
// particle, never on the sentinel.
void RemoveCurrentParticle();

// Nodes the pool holds, in use or free; it grows in blocks and never shrinks.
size_t ParticlePoolCapacity();
