// The headless context's choice among the framebuffer configurations EGL
// offers, on made-up lists: Mesa today happens to list the configuration
// without alpha before its twin with alpha, another driver or version may not,
// and a framebuffer with alpha bits would change the recorder's pictures.
#include "targets/headless/framebuffer_choice.h"
#include <gtest/gtest.h>
#include <vector>

namespace {
// red, green, blue, alpha, depth, stencil
constexpr FramebufferBits rgb8Depth24{8, 8, 8, 0, 24, 0};
constexpr FramebufferBits rgb8Depth24Stencil8{8, 8, 8, 0, 24, 8};
constexpr FramebufferBits rgb8Depth32{8, 8, 8, 0, 32, 0};
constexpr FramebufferBits rgba8Depth24{8, 8, 8, 8, 24, 0};
constexpr FramebufferBits rgba8Depth32{8, 8, 8, 8, 32, 0};
constexpr FramebufferBits rgb10a2Depth24{10, 10, 10, 2, 24, 0};
constexpr FramebufferBits rgb10Depth32{10, 10, 10, 0, 32, 0};
constexpr FramebufferBits rgb565Depth24{5, 6, 5, 0, 24, 0};
}  // namespace

TEST(HeadlessFramebufferChoice, EightBitColourWithoutAlphaDeepestDepthFewestStencilBits) {
  const struct {
    const char* name;
    std::vector<FramebufferBits> offered;
    int chosen;
  } cases[] = {
      {"alpha listed first at the same depth", {rgba8Depth24, rgb8Depth24}, 1},
      {"alpha listed first with a deeper depth", {rgba8Depth32, rgb8Depth24}, 1},
      {"alpha listed after", {rgb8Depth24, rgba8Depth24}, 0},
      {"ten bits per colour listed first", {rgb10a2Depth24, rgb10Depth32, rgb8Depth24}, 2},
      {"too few bits per colour", {rgb565Depth24, rgb8Depth24}, 1},
      {"the deeper depth buffer, wherever it is", {rgb8Depth24, rgba8Depth32, rgb8Depth32}, 2},
      {"the same depth with fewer stencil bits", {rgb8Depth24Stencil8, rgba8Depth24, rgb8Depth24}, 2},
      {"the same bits twice: the first listed", {rgba8Depth24, rgb8Depth32, rgb8Depth32}, 1},
      {"only configurations with alpha", {rgba8Depth24, rgba8Depth32, rgb10a2Depth24}, -1},
      {"nothing offered", {}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(chooseFramebuffer(c.offered), c.chosen) << c.name;
}
