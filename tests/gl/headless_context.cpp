// The headless context every program without a display draws on: its
// framebuffer must be the one the programs get from GLUT, or the recorder's
// pictures and what the tests check would differ from what a person sees.
#include <gtest/gtest.h>
#include "gl_context.h"
#include "targets/headless/headless_context.h"

namespace {
GLint integerState(GLenum name) {
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}
}  // namespace

// Eight bits per colour and no alpha bits, as the programs' RGBA window
// without GLUT_ALPHA; a depth buffer of at least 24 bits.
TEST(HeadlessContext, FramebufferIsTheProgramsWindows) {
  ASSERT_EQ(headlessContextMakeCurrent(64, 48), nullptr);
  EXPECT_EQ(integerState(GL_RED_BITS), 8);
  EXPECT_EQ(integerState(GL_GREEN_BITS), 8);
  EXPECT_EQ(integerState(GL_BLUE_BITS), 8);
  EXPECT_EQ(integerState(GL_ALPHA_BITS), 0);
  EXPECT_GE(integerState(GL_DEPTH_BITS), 24);
}

// Without alpha bits, alpha reads as one whatever was cleared or drawn: the
// screen copy the frame's composite blends with takes it so.
TEST(HeadlessContext, AlphaReadsAsOneWhateverWasCleared) {
  ASSERT_EQ(headlessContextMakeCurrent(16, 16), nullptr);
  glClearColor(0.2f, 0.4f, 0.6f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char rgba[4];
  readPixel(8, 8, rgba);
  EXPECT_NEAR(rgba[0], 51, 1);
  EXPECT_NEAR(rgba[1], 102, 1);
  EXPECT_NEAR(rgba[2], 153, 1);
  EXPECT_EQ(rgba[3], 255);
}

// The same size again keeps the pbuffer and what it holds; another size gets
// a pbuffer and a viewport of that size.
TEST(HeadlessContext, AnotherSizeReplacesThePbufferTheSameSizeKeepsIt) {
  ASSERT_EQ(headlessContextMakeCurrent(32, 32), nullptr);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_EQ(headlessContextMakeCurrent(32, 32), nullptr);
  unsigned char rgba[4];
  readPixel(31, 31, rgba);
  EXPECT_EQ(rgba[0], 255);

  struct Size {
    int width, height;
  };
  for (const Size& s : {Size{96, 20}, Size{20, 96}, Size{512, 512}}) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    ASSERT_EQ(headlessContextMakeCurrent(s.width, s.height), nullptr);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], s.width);
    EXPECT_EQ(viewport[3], s.height);
    // The far corner is inside the new pbuffer: a clear reaches it.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    readPixel(s.width - 1, s.height - 1, rgba);
    EXPECT_EQ(rgba[1], 255);
    EXPECT_EQ(rgba[0], 0);
  }
}
