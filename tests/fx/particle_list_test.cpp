/*
 * Checks the global particle list: a doubly linked chain that begins with a sentinel node, takes
 * new particles at its end and removes the one under the cursor. Each test starts with
 * CreateParticleList, because the list outlives the tests. The helpers number particles through
 * their life value, so a walk along the links shows which ones remain and in what order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fx/particle_list.h"

namespace {

// Adds particles whose life is their number, so a walk can name them.
void AddNumbered(int count) {
  const Vec3 eye{1, 2, 3};
  const Vec3 target{4, 5, 6};
  for (int i = 1; i <= count; ++i)
    AddParticle(0, 0, 0, 0, 0, 0, 1, 1, 1, static_cast<float>(i), 1, eye, target);
}

// Lives of the particles after the sentinel, checking that every link is mutual.
std::vector<float> WalkLives() {
  std::vector<float> lives;
  const Particle* first = ParticleList.ParticleFirst;
  EXPECT_EQ(first->prev, nullptr);
  const Particle* node = first;
  // Stops on the last node instead of running to null, so that node can then be compared with
  // ParticleLast.
  for (; node->next; node = node->next) {
    EXPECT_EQ(node->next->prev, node);
    lives.push_back(node->next->life);
  }
  EXPECT_EQ(node, ParticleList.ParticleLast);
  // liveCount includes the sentinel, which the walk leaves out: three particles give a count of 4.
  EXPECT_EQ(ParticleList.liveCount, lives.size() + 1);
  return lives;
}

// The walk does not test for the end, so index must not exceed the number of particles.
Particle* NodeAt(int index) {  // 0 = sentinel
  Particle* node = ParticleList.ParticleFirst;
  while (index-- > 0) node = node->next;
  return node;
}

TEST(ParticleList, StartsWithTheSentinelOnly) {
  CreateParticleList();
  const Particle& s = *ParticleList.ParticleFirst;
  EXPECT_EQ(ParticleList.ParticleLast, &s);
  EXPECT_EQ(s.next, nullptr);
  EXPECT_EQ(s.life, 0.0f);
  EXPECT_EQ(s.velocity.y, -0.01f);
  EXPECT_EQ(s.colour[0], 1.0f);
  EXPECT_TRUE(WalkLives().empty());
}

TEST(ParticleList, AddCopiesEveryArgumentInOrder) {
  CreateParticleList();
  Vec3 eye{1, 2, 3};
  Vec3 target{4, 5, 6};
  AddParticle(1, 2, 3, 4, 5, 6, 0.1f, 0.2f, 0.3f, 1.5f, 2.5f, eye, target);
  eye.x = 99;  // the particle holds copies
  target.z = 99;
  const Particle& p = *ParticleList.ParticleLast;
  EXPECT_EQ(p.prev, ParticleList.ParticleFirst);
  EXPECT_EQ(p.position.x, 1);
  EXPECT_EQ(p.position.z, 3);
  EXPECT_EQ(p.velocity.x, 4);
  EXPECT_EQ(p.velocity.z, 6);
  EXPECT_EQ(p.colour[0], 0.1f);
  EXPECT_EQ(p.colour[2], 0.3f);
  EXPECT_EQ(p.life, 1.5f);
  EXPECT_EQ(p.size, 2.5f);
  EXPECT_EQ(p.eye.x, 1);
  EXPECT_EQ(p.target.z, 6);
}

TEST(ParticleList, RemoveRelinksAndLeavesTheCursorOnThePredecessor) {
  struct Case {
    const char* name;
    int count;
    int remove;        // node index, 1 = first particle
    int cursorAfter;   // node index the cursor ends on
    std::vector<float> left;
  };
  const Case cases[] = {
      {"last", 3, 3, 2, {1, 2}},
      {"first", 3, 1, 0, {2, 3}},
      {"middle", 3, 2, 1, {1, 3}},
      {"only", 1, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreateParticleList();
    AddNumbered(c.count);
    // Looked up before the removal, while node numbers still match the table: after node 2 of 3
    // goes, the cursor must hold the address that node 1 had.
    Particle* expectedCursor = NodeAt(c.cursorAfter);
    ParticleList.ParticleCursor = NodeAt(c.remove);
    RemoveCurrentParticle();
    EXPECT_EQ(ParticleList.ParticleCursor, expectedCursor);
    EXPECT_EQ(WalkLives(), c.left);
  }
}

TEST(ParticleList, AddAfterRemovingTheLastLinksToItsPredecessor) {
  CreateParticleList();
  AddNumbered(2);
  ParticleList.ParticleCursor = ParticleList.ParticleLast;
  RemoveCurrentParticle();
  AddParticle(0, 0, 0, 0, 0, 0, 1, 1, 1, 7, 1, Vec3{}, Vec3{});
  EXPECT_EQ(WalkLives(), (std::vector<float>{1, 7}));
}

TEST(ParticleList, SteadyStateReusesPooledNodes) {
  CreateParticleList();
  constexpr int Population = 10000;
  constexpr int Turnover = 400;
  AddNumbered(Population);
  // Taken at the peak population; the frames below must fit within this capacity.
  const size_t capacity = ParticlePoolCapacity();
  EXPECT_GE(capacity, static_cast<size_t>(Population) + 1);
  for (int frame = 0; frame < 50; ++frame) {
    // Removes from the front before adding at the back, so the population never passes 10000. Over
    // 50 frames, 20000 removals replace the whole list twice.
    for (int i = 0; i < Turnover; ++i) {
      ParticleList.ParticleCursor = ParticleList.ParticleFirst->next;
      RemoveCurrentParticle();
    }
    AddNumbered(Turnover);
  }
  EXPECT_EQ(ParticleList.liveCount, static_cast<size_t>(Population) + 1);
  EXPECT_EQ(ParticlePoolCapacity(), capacity);

  // Starting afresh hands every node back too.
  CreateParticleList();
  AddNumbered(Population);
  EXPECT_EQ(ParticlePoolCapacity(), capacity);
}

}  // namespace
