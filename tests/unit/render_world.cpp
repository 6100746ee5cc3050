// The lookup tables that world initialisation computes before it needs a
// window or OpenGL: sine and cosine with the engine's pi, block flags, the
// cel-shading ramp values.
#include <gtest/gtest.h>
#include "render/render.h"
#include <cmath>
#include <cstring>

TEST(RenderWorldTables, TablesUseThePiOf314) {
  memset(blockVisible, 0, sizeof blockVisible);
  prepareLookupTables();
  const struct {
    int degrees;
    double sine, cosine;
  } cases[] = {{0, 0, 1}, {90, std::sin(1.57), std::cos(1.57)}, {180, std::sin(3.14), std::cos(3.14)},
               {360, std::sin(6.28), std::cos(6.28)}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(SinTable[c.degrees], float(c.sine)) << c.degrees;
    EXPECT_FLOAT_EQ(CosTable[c.degrees], float(c.cosine)) << c.degrees;
  }
  EXPECT_GT(SinTable[180], 0.0015f);  // not zero: 3.14 is short of pi
  for (uint8_t flag : blockVisible) ASSERT_EQ(flag, 1);
}

TEST(RenderWorldTables, RampRisesSlowlyThenJumps) {
  prepareLookupTables();
  const std::pair<int, float> cases[] = {{0, 0.0f}, {1, 0.0125f}, {28, 0.35f}, {29, 0.9f}, {30, 1.0f}, {31, 1.0f}};
  for (auto [texel, value] : cases) EXPECT_FLOAT_EQ(ToonRampValues[texel], value) << texel;
  for (int i = 1; i < 29; ++i) EXPECT_GT(ToonRampValues[i], ToonRampValues[i - 1]) << i;
}
