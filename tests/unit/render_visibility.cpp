// The behind-the-viewer box test and the point distance: which boxes count as
// visible for a given eye and view angles, the angle reduction through the
// whole-degree tables, and the float rounding of the distance.
#include <gtest/gtest.h>
#include "render/render.h"
#include "assets/assets.h"
#include <cmath>

namespace {
// The tables as world initialisation builds them (3.14 standing for pi).
void fillAngleTables() {
  for (int d = 0; d <= 360; ++d) {
    SinTable[d] = float(std::sin(d / 180.0 * 3.14));
    CosTable[d] = float(std::cos(d / 180.0 * 3.14));
  }
}

struct BoxCase {
  const char* name;
  float eye[3];
  float pitch, yaw;
  float min[3], max[3];
  int expected;
};

int visible(const BoxCase& c, float pitch, float yaw, float roll = 0) {
  return isBoxVisible(c.eye[0], c.eye[1], c.eye[2], pitch, yaw, roll, c.min[0], c.min[1], c.min[2], c.max[0],
                      c.max[1], c.max[2]);
}

class Visibility : public ::testing::Test {
 protected:
  void SetUp() override { fillAngleTables(); }
};
}  // namespace

TEST_F(Visibility, BoxesAheadPassAndBoxesBehindFail) {
  // With pitch and yaw 0 the view runs along world -z; yaw 90 turns it to +x,
  // pitch 90 tilts it straight down.
  const BoxCase cases[] = {
      {"unit box 10 ahead", {0, 0, 0}, 0, 0, {-0.5f, -0.5f, -10.5f}, {0.5f, 0.5f, -9.5f}, 1},
      {"unit box 10 behind", {0, 0, 0}, 0, 0, {-0.5f, -0.5f, 9.5f}, {0.5f, 0.5f, 10.5f}, 0},
      {"ahead of an eye away from the origin", {50, 2, -30}, 0, 0, {49.5f, 1.5f, -40.5f}, {50.5f, 2.5f, -39.5f}, 1},
      {"behind an eye away from the origin", {50, 2, -30}, 0, 0, {49.5f, 1.5f, -20.5f}, {50.5f, 2.5f, -19.5f}, 0},
      {"yaw 90: box on +x is ahead", {0, 0, 0}, 0, 90, {9.5f, -0.5f, -0.5f}, {10.5f, 0.5f, 0.5f}, 1},
      {"yaw 90: box on -x is behind", {0, 0, 0}, 0, 90, {-10.5f, -0.5f, -0.5f}, {-9.5f, 0.5f, 0.5f}, 0},
      {"yaw 180: box on +z is ahead", {0, 0, 0}, 0, 180, {-0.5f, -0.5f, 9.5f}, {0.5f, 0.5f, 10.5f}, 1},
      {"pitch 90: box below is ahead", {0, 0, 0}, 90, 0, {-0.5f, -10.5f, -0.5f}, {0.5f, -9.5f, 0.5f}, 1},
      {"pitch 90: box above is behind", {0, 0, 0}, 90, 0, {-0.5f, 9.5f, -0.5f}, {0.5f, 10.5f, 0.5f}, 0},
      {"no side planes: far to the left but ahead", {0, 0, 0}, 0, 0, {-500, -1, -2}, {-499, 1, -1}, 1},
      {"eye strictly inside a box behind it", {0, 0, 0}, 0, 0, {-1, -1, -0.001f}, {1, 1, 2}, 1},
      {"eye on the face of a box behind it", {0, 0, 0}, 0, 0, {-1, -1, 0}, {1, 1, 2}, 0},
      {"degenerate box behind the eye", {0, 0, 0}, 0, 0, {3, 4, 20}, {3, 4, 20}, 1},
  };
  for (const BoxCase& c : cases) EXPECT_EQ(visible(c, c.pitch, c.yaw), c.expected) << c.name;
}

TEST_F(Visibility, AnglesAreReducedIntoTheTables) {
  // A box whose only step is the x step from SinTable[yaw]: at index 0 that
  // step is 0 and every corner ties (visible); at index 360 sin(6.28) is a
  // little negative and pushes the step away from the box (not visible).
  const BoxCase flat = {"flat box on +x", {0, 0, 0}, 0, 0, {1, 0, -5}, {11, 0, 5}, 0};
  ASSERT_LT(SinTable[360], 0.0f);
  EXPECT_EQ(visible(flat, 0, 0), 1);
  EXPECT_EQ(visible(flat, 0, 360), 0);
  EXPECT_EQ(visible(flat, 0, 720), 0) << "720 reduces to 360, not 0";
  EXPECT_EQ(visible(flat, 0, 1080), 0);
  EXPECT_EQ(visible(flat, 0, -360), 1) << "-360 reduces to 0";

  const BoxCase boxes[] = {
      {"ahead", {0, 0, 0}, 0, 0, {-0.5f, -0.5f, -10.5f}, {0.5f, 0.5f, -9.5f}, 0},
      {"behind", {0, 0, 0}, 0, 0, {-0.5f, -0.5f, 9.5f}, {0.5f, 0.5f, 10.5f}, 0},
      {"left", {0, 0, 0}, 0, 0, {-10.5f, -0.5f, -0.5f}, {-9.5f, 0.5f, 0.5f}, 0},
      {"right", {0, 0, 0}, 0, 0, {9.5f, -0.5f, -0.5f}, {10.5f, 0.5f, 0.5f}, 0},
  };
  const float equivalent[][2] = {{-30, 330}, {-390, 330}, {400, 40}, {-90, 270}, {36000, 360}, {-0.5f, 359.5f}};
  for (const BoxCase& b : boxes) {
    for (const auto& pair : equivalent) {
      EXPECT_EQ(visible(b, 0, pair[0]), visible(b, 0, pair[1])) << b.name << " yaw " << pair[0];
      EXPECT_EQ(visible(b, pair[0], 0), visible(b, pair[1], 0)) << b.name << " pitch " << pair[0];
    }
    // Roll is reduced but plays no part.
    EXPECT_EQ(visible(b, 0, 0, 123), visible(b, 0, 0, -77)) << b.name;
  }
}

TEST_F(Visibility, HugeAndNonFiniteAnglesStillAnswer) {
  const BoxCase ahead = {"ahead", {0, 0, 0}, 0, 0, {-0.5f, -0.5f, -10.5f}, {0.5f, 0.5f, -9.5f}, 1};
  // 3.6e9 is a multiple of 360: the same view as 360 (and ahead stays ahead).
  EXPECT_EQ(visible(ahead, 0, 3.6e9f), visible(ahead, 0, 360));
  EXPECT_EQ(visible(ahead, 0, -3.6e9f), visible(ahead, 0, 0));
  EXPECT_EQ(visible(ahead, NAN, INFINITY, -INFINITY), visible(ahead, 0, 0));
}

TEST(Distance3, PlainDistanceWithFloatDifferences) {
  struct Case {
    float a[3], b[3];
    double expected;
  } cases[] = {
      {{0, 0, 0}, {3, 4, 0}, 5.0},
      {{1, 2, 3}, {1, 2, 3}, 0.0},
      {{-1, -1, -1}, {1, 1, 1}, std::sqrt(12.0)},
      {{10, 0, 0}, {-250, 0, 0}, 260.0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(distance3(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]), float(c.expected));
  // The differences are rounded to 32 bits before squaring: 1e8 + 1 and 1e8
  // are the same float, so their distance is 0, not 1.
  EXPECT_EQ(distance3(1e8f + 1.0f, 0, 0, 1e8f, 0, 0), 0.0f);
}
