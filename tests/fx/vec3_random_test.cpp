/*
 * Checks the vector helpers, including results written over an input, and the exact numbers the
 * random generator gives after a reset.
 */
#include <gtest/gtest.h>

#include "fx/random.h"
#include "fx/vec3.h"

namespace {

void ExpectVec3(const Vec3& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

TEST(Vec3Normalize, ScalesToUnitLengthUnlessShorterThanThreshold) {
  struct Case {
    Vec3 in;
    Vec3 out;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{0.00005f, 0, 0}, {0.00005f, 0, 0}},
      {{0, 0.0001f, 0}, {0, 1, 0}},  // exactly at the threshold: normalised
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{-2, 0, 0}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    Vec3 v = c.in;
    Vec3Normalize(v);
    ExpectVec3(v, c.out.x, c.out.y, c.out.z);
  }
}

TEST(Vec3Cross, RightHandedAndSafeWhenResultAliasesAnInput) {
  Vec3 r;
  Vec3Cross(r, Vec3{1, 0, 0}, Vec3{0, 1, 0});
  ExpectVec3(r, 0, 0, 1);

  // If x were stored in a before y was computed, y would come out as 3 * 4 - (-3) * 6 = 30 instead
  // of 6.
  Vec3 a{1, 2, 3};
  const Vec3 b{4, 5, 6};
  Vec3Cross(a, a, b);
  ExpectVec3(a, -3, 6, -3);

  Vec3 c{4, 5, 6};
  Vec3Cross(c, Vec3{1, 2, 3}, c);
  ExpectVec3(c, -3, 6, -3);

  Vec3 d{5, 7, 9};
  Vec3Sub(d, d, Vec3{1, 2, 3});
  ExpectVec3(d, 4, 5, 6);
}

TEST(Random, FollowsTheFixedSequenceFromAZeroSeed) {
  ResetRandom();
  // seed 1, 134775814, 3698175007, 870078620, 1172187917 after each draw
  EXPECT_EQ(Random(100), 0);
  // Each result equals seed * range / 2^32 rounded down: 134775814 * 100 / 2^32 is 3.14, giving 3.
  EXPECT_EQ(Random(100), 3);
  EXPECT_EQ(Random(63), 54);
  EXPECT_EQ(Random(32), 6);
  EXPECT_EQ(Random(1000000), 272921);
  EXPECT_EQ(RandomGenerator.draws, 5u);
  ResetRandom();
}

}  // namespace
