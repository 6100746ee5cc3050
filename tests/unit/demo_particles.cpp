// Particles without drawing: emitter definition, the renewal and its random
// draws, the motion under the pull, and spreads too small to draw from.
#include "demo/demo.h"
#include "render/render.h"
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
struct ParticleTest : ::testing::Test {
  void SetUp() override {
    std::memset(ParticleEmitters, 0, sizeof ParticleEmitters);
    FrameClock.measuredRate = 40;
  }
  void TearDown() override { std::memset(ParticleEmitters, 0, sizeof ParticleEmitters); }
};

// The demo's fountain: fire colours, 42 units up, spread (4, 6.7, 4), lifetime 15.
void defineFountain(unsigned index) { defineEmitter(index, -32, 42, 5.3f, 4, 6.7f, 4, 0, 1, 0, 0, 15); }
}  // namespace

TEST(SpreadDivisor, IsTheSpreadInWholeThousandths) {
  struct Case {
    float spread;
    int divisor;
  } cases[] = {{4, 4000}, {6.7f, 6699}, {1, 1000}, {0.001f, 1}, {0.0009f, 0}, {0, 0}, {-4, -4000}};
  for (const Case& c : cases) EXPECT_EQ(spreadDivisor(c.spread), c.divisor) << c.spread;
}

// Spreads no int can hold in thousandths, and a spread with no value, never
// reach a conversion (undefined for them): they give the int's limit and 0.
TEST(SpreadDivisor, StaysDefinedForSpreadsNoIntHolds) {
  struct Case {
    float spread;
    int divisor;
  } cases[] = {
      {NAN, 0},
      {-NAN, 0},
      {INFINITY, INT_MAX},
      {-INFINITY, -INT_MAX},
      {3e6f, INT_MAX},               // 3 000 000 000 thousandths
      {-3e6f, -INT_MAX},
      {1e30f, INT_MAX},
      {2147483.5f, 2147483500},      // just inside
      {2147484.0f, INT_MAX},         // just outside
  };
  for (const Case& c : cases) EXPECT_EQ(spreadDivisor(c.spread), c.divisor) << c.spread;
}

TEST_F(ParticleTest, DefineSetsTheEmitterAndMakesEveryParticleDueForRenewal) {
  defineFountain(3);
  const ParticleEmitter& e = ParticleEmitters[3];
  EXPECT_EQ(e.kind, 1);
  EXPECT_EQ(e.mode, 0.0f);
  EXPECT_EQ(e.lifetime, 15.0f);
  EXPECT_EQ(e.origin[1], 42.0f);
  EXPECT_EQ(e.spread[1], 6.7f);
  int yellow = 0;
  for (const Particle& p : e.particles) {
    ASSERT_EQ(p.position[0], -32.0f);
    ASSERT_EQ(p.position[2], 5.3f);
    ASSERT_GT(p.age, e.lifetime);
    ASSERT_EQ(p.velocity[1], 0.0f);
    ASSERT_EQ(p.colour[0], 0.8f);
    ASSERT_EQ(p.colour[2], 0.1f);
    ASSERT_TRUE(p.colour[1] == 0.6f || p.colour[1] == 0.3f);
    yellow += p.colour[1] == 0.6f;
  }
  EXPECT_GT(yellow, 800);   // two shades, about half each
  EXPECT_LT(yellow, 1248);
}

TEST_F(ParticleTest, OtherModesVaryTheGivenColour) {
  defineEmitter(0, 0, 0, 0, 1, 1, 1, 2, 0.5f, 0.4f, 0.3f, 10);
  const ParticleEmitter& e = ParticleEmitters[0];
  EXPECT_EQ(e.kind, 3);
  EXPECT_EQ(e.mode, 2.0f);
  const float given[3] = {0.5f, 0.4f, 0.3f};
  for (const Particle& p : e.particles)
    for (int c = 0; c < 3; ++c) {
      ASSERT_GE(p.colour[c], given[c] - 0.175f - 1e-6f);
      ASSERT_LE(p.colour[c], given[c] + 0.0725f + 1e-6f);
    }
}

TEST_F(ParticleTest, IndicesPastTheTableAreIgnored) {
  defineEmitter(32, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1);
  defineEmitter(1000, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1);
  for (const ParticleEmitter& e : ParticleEmitters) EXPECT_EQ(e.kind, 0);
}

TEST_F(ParticleTest, FirstStepRenewsEveryParticleNearTheOrigin) {
  defineFountain(0);
  const double m = 40;
  moveParticles(ParticleEmitters[0], m);
  const ParticleEmitter& e = ParticleEmitters[0];
  for (const Particle& p : e.particles) {
    ASSERT_LT(p.age, e.lifetime / 3 + 2 / m + 1e-5);
    ASSERT_GE(p.age, 2 / m - 1e-6);
    ASSERT_LE(std::fabs(p.velocity[0]), 3.999f);
    ASSERT_LE(std::fabs(p.velocity[2]), 3.999f);
    ASSERT_GE(p.velocity[1], 0 - 7.2 / m - 1e-5);
    ASSERT_LE(p.velocity[1], 6.698 - 7.2 / m + 1e-5);
    for (int axis = 0; axis < 3; ++axis)
      ASSERT_NEAR(p.position[axis], e.origin[axis] + p.velocity[axis] * 0.5 / m, 1e-4);
  }
}

TEST_F(ParticleTest, RenewalDrawsAgeSpeedsAndSignsInThatOrder) {
  srand(1234);
  defineFountain(0);
  moveParticles(ParticleEmitters[0], 40);
  // Replay the generator: 2048 colour draws at definition, then six per renewal.
  srand(1234);
  for (int i = 0; i < ParticlesPerEmitter; ++i) rand();
  for (int i = 0; i < 4; ++i) {
    const Particle& p = ParticleEmitters[0].particles[i];
    int age = rand() % 500, vx = rand() % 4000, vy = rand() % 6699, vz = rand() % 4000;
    bool flipX = rand() % 2 == 1, flipZ = rand() % 3 == 1;
    EXPECT_NEAR(p.age, float(age) / 1500 * 15 + 2.0 / 40, 1e-5) << i;
    EXPECT_NEAR(p.velocity[0], (flipX ? -1 : 1) * vx / 1000.0, 1e-6) << i;
    EXPECT_NEAR(p.velocity[1], vy / 1000.0 - 7.2 / 40, 1e-5) << i;
    EXPECT_NEAR(p.velocity[2], (flipZ ? -1 : 1) * vz / 1000.0, 1e-6) << i;
  }
}

TEST_F(ParticleTest, DriftsMoreOftenTowardsPlusZ) {
  srand(99);
  int negativeX = 0, negativeZ = 0, total = 0;
  for (unsigned index = 0; index < 8; ++index) {
    defineFountain(index);
    moveParticles(ParticleEmitters[index], 40);
    for (const Particle& p : ParticleEmitters[index].particles) {
      negativeX += p.velocity[0] < 0;
      negativeZ += p.velocity[2] < 0;
      ++total;
    }
  }
  EXPECT_NEAR(double(negativeX) / total, 0.5, 0.03);
  EXPECT_NEAR(double(negativeZ) / total, 1.0 / 3, 0.03);
}

TEST_F(ParticleTest, SpreadsTooSmallToDrawFromGiveNoSpeed) {
  struct Case {
    float spread[3];
    bool still[3];
  } cases[] = {
      {{0.0005f, 6.7f, 4}, {true, false, false}},
      {{4, 0, 4}, {false, true, false}},
      {{4, 6.7f, 0.0009f}, {false, false, true}},
      {{0, 0, 0}, {true, true, true}},
  };
  for (const Case& c : cases) {
    defineEmitter(5, 0, 0, 0, c.spread[0], c.spread[1], c.spread[2], 0, 1, 1, 1, 15);
    moveParticles(ParticleEmitters[5], 40);
    bool moved[3] = {false, false, false};
    for (const Particle& p : ParticleEmitters[5].particles) {
      ASSERT_TRUE(std::isfinite(p.position[0]) && std::isfinite(p.position[1]) && std::isfinite(p.position[2]));
      moved[0] |= p.velocity[0] != 0;
      moved[1] |= p.velocity[1] != float(0 - 7.2 / 40);
      moved[2] |= p.velocity[2] != 0;
    }
    for (int axis = 0; axis < 3; ++axis)
      EXPECT_EQ(moved[axis], !c.still[axis]) << "axis " << axis << " spread " << c.spread[axis];
  }
}

// A script value gone wrong: a NaN spread gives no speed on its axis, an
// infinite or huge one the largest draw rand() gives; every particle stays
// finite and the large kind codes move without a conversion of their own.
TEST_F(ParticleTest, SpreadsWithoutAFiniteValueStillMoveEveryParticle) {
  defineEmitter(7, 0, 0, 0, NAN, INFINITY, -1e30f, 4000000000u, 1, 1, 1, 15);
  ParticleEmitter& e = ParticleEmitters[7];
  moveParticles(e, 40);
  bool movedZ = false;
  for (const Particle& p : e.particles) {
    ASSERT_EQ(p.velocity[0], 0.0f);
    ASSERT_TRUE(std::isfinite(p.velocity[1]) && std::isfinite(p.velocity[2]));
    ASSERT_GE(p.velocity[1], float(0 - 7.2 / 40));
    ASSERT_LE(std::fabs(p.velocity[2]), float(RAND_MAX) / 1000 + 1);
    ASSERT_TRUE(std::isfinite(p.position[1]));
    movedZ |= p.velocity[2] != 0;
  }
  EXPECT_TRUE(movedZ);
  // The kind code is kept as a float of the unsigned value; the drawing's
  // fade test compares it instead of converting it.
  EXPECT_EQ(e.mode, 4000000000.0f);
}

TEST_F(ParticleTest, ParticleRisesAndFallsUnderThePull) {
  struct Case {
    double rate;
    float vy;
  } cases[] = {{40, 6}, {100, 6}, {40, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " vy " << c.vy);
    defineEmitter(2, 0, 42, 0, 4, 6.7f, 4, 0, 1, 0, 0, 1e9f);   // never renewed
    Particle& p = ParticleEmitters[2].particles[0];
    p.age = 0;
    p.velocity[0] = 2, p.velocity[1] = c.vy, p.velocity[2] = -1;
    double top = 0, topTime = 0;
    int frames = int(2 * c.rate);
    for (int frame = 1; frame <= frames; ++frame) {
      moveParticles(ParticleEmitters[2], c.rate);
      if (p.position[1] - 42 > top) top = p.position[1] - 42, topTime = frame / c.rate;
    }
    // Top of the arc: vy / 7.2 seconds, vy * 0.5 * t / 2 units up.
    const double t = c.vy / 7.2;
    EXPECT_NEAR(topTime, t, 1.5 / c.rate);
    EXPECT_NEAR(top, c.vy * 0.5 * t / 2, 0.05);   // frame steps land a little short of the smooth arc
    EXPECT_NEAR(p.position[0], 2 * 0.5 * 2, 1e-3);   // sideways at half the speed per second
    EXPECT_NEAR(p.position[2], -1 * 0.5 * 2, 1e-3);
    EXPECT_NEAR(p.age, 4, 1e-3);                      // two per second
  }
}

TEST_F(ParticleTest, ParticlePastItsLifetimeStartsOverFromTheOrigin) {
  defineFountain(4);
  const double m = 40;
  moveParticles(ParticleEmitters[4], m);
  Particle& p = ParticleEmitters[4].particles[7];
  p.position[0] = 100;
  p.age = 14.99f;           // not yet due: moves on
  moveParticles(ParticleEmitters[4], m);
  EXPECT_GT(p.position[0], 99.0f);
  p.age = 15.01f;           // due: thrown out again from the origin
  moveParticles(ParticleEmitters[4], m);
  EXPECT_NEAR(p.position[0], -32 + p.velocity[0] * 0.5 / m, 1e-4);
  EXPECT_LT(p.age, 5 + 2 / m + 1e-5);
}

TEST_F(ParticleTest, EveryKindMovesWhetherOrNotItIsDrawn) {
  defineEmitter(6, 0, 0, 0, 4, 6.7f, 4, 1, 1, 1, 1, 15);
  EXPECT_EQ(ParticleEmitters[6].kind, 2);
  moveParticles(ParticleEmitters[6], 40);
  EXPECT_LT(ParticleEmitters[6].particles[0].age, 15.0f);
}
