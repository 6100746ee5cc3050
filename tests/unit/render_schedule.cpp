// The shade refresh schedule (how often a part's shading is recomputed at a
// given frame rate) and the shading coordinate of a normal under a matrix.
#include <gtest/gtest.h>
#include "render/render.h"
#include "assets/assets.h"
#include <cmath>
#include <vector>

TEST(ShadeSchedule, IntervalFollowsTheMeasuredRate) {
  const double cases[][2] = {{0, 3},   {40, 3},   {50, 3},  {50.5, 4}, {90, 4},     {90.1, 5},
                             {125, 5}, {126, 6},  {150, 6}, {151, 7},  {2000, 7},   {305, 7}};
  for (const auto& c : cases) {
    ShadeRefreshSchedule = {1, 0};
    advanceShadeSchedule(c[0]);
    EXPECT_EQ(ShadeRefreshSchedule.refreshInterval, uint32_t(c[1])) << c[0];
  }
}

TEST(ShadeSchedule, RefreshIsDueOnceEveryIntervalPlusOneFrames) {
  struct Case {
    double rate;
    std::vector<uint32_t> counters;
    std::vector<bool> due;
  } cases[] = {
      {60, {1, 2, 3, 4, 0, 1, 2, 3, 4, 0}, {false, false, false, true, false, false, false, false, true, false}},
      {40, {1, 2, 3, 0, 1, 2, 3, 0}, {false, false, true, false, false, false, true, false}},
      {200, {1, 2, 3, 4, 5, 6, 7, 0, 1}, {false, false, false, false, false, false, true, false, false}},
  };
  for (const Case& c : cases) {
    ShadeRefreshSchedule = {1, 0};
    std::vector<uint32_t> counters;
    std::vector<bool> due;
    for (size_t frame = 0; frame < c.counters.size(); ++frame) {
      advanceShadeSchedule(c.rate);
      counters.push_back(ShadeRefreshSchedule.refreshCounter);
      due.push_back(shadeRefreshDue());
    }
    EXPECT_EQ(counters, c.counters) << c.rate;
    EXPECT_EQ(due, c.due) << c.rate;
  }
  // A counter above a newly lowered interval wraps at once.
  ShadeRefreshSchedule = {7, 6};
  advanceShadeSchedule(40);
  EXPECT_EQ(ShadeRefreshSchedule.refreshCounter, 0u);
}

TEST(ShadeCoordinate, EyeSpaceNormalAgainstTheLight) {
  LightDirection[0] = 0;
  LightDirection[1] = 0;
  LightDirection[2] = 1;
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // A turn of -90 degrees about y brings model +x to eye +z (column-major),
  // with a translation that must not matter.
  const float turned[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 5, 6, 7, 1};
  const struct {
    const char* name;
    const float* matrix;
    float n[3];
    float s;
  } cases[] = {
      {"facing the light", identity, {0, 0, 1}, 1},
      {"sideways", identity, {1, 0, 0}, 0},
      {"facing away, not clamped", identity, {0, 0, -1}, -1},
      {"not renormalised", identity, {0, 0, 2}, 2},
      {"turned model: +x faces the light", turned, {1, 0, 0}, 1},
      {"turned model: +z is sideways", turned, {0, 0, 1}, 0},
      {"turned model: mixed", turned, {0.6f, 0.8f, 0}, 0.6f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(shadeCoordinate(c.matrix, c.n[0], c.n[1], c.n[2]), c.s) << c.name;

  // Another light direction weighs the other eye axes.
  LightDirection[0] = 0;
  LightDirection[1] = 1;
  LightDirection[2] = 0;
  EXPECT_FLOAT_EQ(shadeCoordinate(identity, 0, 0.5f, 0.5f), 0.5f);
  LightDirection[1] = 0;
  LightDirection[2] = 1;
}
