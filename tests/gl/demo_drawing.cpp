// Overlays and particles drawn on a real context: where an overlay lands and
// which way up its picture is, additive blending, the state left behind, and
// the particle streaks.
#include "demo/demo.h"
#include "assets/assets.h"
#include "render/render.h"
#include "gl_context.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

namespace {
constexpr int Side = 64;
constexpr uint32_t TestTextureId = 777;   // a registry id the test fills itself

// A 4 x 4 picture whose rows 0 and 1 (stored first: the bottom) are red and
// rows 2 and 3 green, or all white.
GLuint makeTexture(bool twoColours) {
  unsigned char texels[4][4][3];
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      bool top = row >= 2;
      texels[row][column][0] = !twoColours || !top ? 255 : 0;
      texels[row][column][1] = !twoColours || top ? 255 : 0;
      texels[row][column][2] = twoColours ? 0 : 255;
    }
  return makeRgbTexture(4, 4, &texels[0][0][0]);
}

struct OverlayDrawTest : ::testing::Test {
  uint32_t savedName = 0;
  GLuint texture = 0;
  void SetUp() override {
    ASSERT_TRUE(ensureGlContext(Side, Side));
    glViewport(0, 0, Side, Side);
    std::memset(OverlayTable, 0, sizeof OverlayTable);
    overlayIdsInUse = 0;
    savedName = TextureNames[TestTextureId];
    FrameClock.measuredRate = 40;
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
  }
  void TearDown() override {
    TextureNames[TestTextureId] = savedName;
    if (texture) glDeleteTextures(1, &texture);
    std::memset(OverlayTable, 0, sizeof OverlayTable);
    overlayIdsInUse = 0;
  }
  // Defines an overlay that shows the test's own picture (or none).
  void place(unsigned id, float x, float y, float w, float h, float r, float g, float b, GLuint name) {
    defineOverlay(id, x, y, w, h, "proba.tga", r, g, b, 1);
    TextureNames[TestTextureId] = name;
    OverlayTable[id].textureId = int32_t(TestTextureId);
  }
  void clear(float grey) {
    glClearColor(grey, grey, grey, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
};

// Pixel at a screen fraction measured from the top left, as overlays are placed.
void pixelAt(double fx, double fy, unsigned char rgba[4]) {
  readPixel(int(fx * Side), int((1 - fy) * Side), rgba);
}
}  // namespace

TEST_F(OverlayDrawTest, LandsOnItsScreenFractionWithThePictureUpright) {
  texture = makeTexture(true);
  place(5, 0.25f, 0.25f, 0.5f, 0.5f, 1, 1, 1, texture);
  clear(0);
  drawOverlays();
  struct Probe {
    double fx, fy;
    int r, g;
  } probes[] = {
      {0.5, 0.3, 0, 255},     // upper part of the overlay: the picture's top rows
      {0.5, 0.7, 255, 0},     // lower part: its bottom rows
      {0.3, 0.3, 0, 255},
      {0.1, 0.5, 0, 0},       // left of it
      {0.5, 0.1, 0, 0},       // above it
      {0.9, 0.9, 0, 0},
  };
  for (const Probe& p : probes) {
    unsigned char rgba[4];
    pixelAt(p.fx, p.fy, rgba);
    EXPECT_NEAR(rgba[0], p.r, 2) << p.fx << "," << p.fy;
    EXPECT_NEAR(rgba[1], p.g, 2) << p.fx << "," << p.fy;
  }
}

TEST_F(OverlayDrawTest, AddsItsTintedPictureToWhatIsUnderneath) {
  texture = makeTexture(false);
  place(9, 0, 0, 1, 1, 0.5f, 0.25f, 0, texture);
  clear(0.2f);
  drawOverlays();
  unsigned char rgba[4];
  pixelAt(0.5, 0.5, rgba);
  EXPECT_NEAR(rgba[0], 51 + 128, 3);
  EXPECT_NEAR(rgba[1], 51 + 64, 3);
  EXPECT_NEAR(rgba[2], 51, 3);
}

TEST_F(OverlayDrawTest, MissingPictureDrawsAPlainQuadInItsColour) {
  place(9, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0);
  clear(0);
  drawOverlays();
  unsigned char rgba[4];
  pixelAt(0.5, 0.5, rgba);
  EXPECT_NEAR(rgba[0], 128, 3);
  EXPECT_NEAR(rgba[2], 128, 3);
}

TEST_F(OverlayDrawTest, HiddenOverlaysAreNeitherDrawnNorMoved) {
  texture = makeTexture(false);
  place(3, 0, 0, 1, 1, 1, 1, 1, texture);
  moveOverlay(3, 1, 1, 0.4f);
  hideOverlay(3);
  place(4, 0, 0, 0.5f, 0.5f, 1, 1, 1, texture);
  moveOverlay(4, 1, 0, 0.4f);
  clear(0);
  drawOverlays();
  EXPECT_EQ(OverlayTable[3].sprite.x, 0.0f);
  EXPECT_FLOAT_EQ(OverlayTable[4].sprite.x, 0.01f);   // glided one step before it was drawn
  unsigned char rgba[4];
  pixelAt(0.75, 0.75, rgba);
  EXPECT_EQ(rgba[0], 0);
  pixelAt(0.25, 0.25, rgba);
  EXPECT_EQ(rgba[0], 255);
}

TEST_F(OverlayDrawTest, TheFirstAndLastIdsAreDrawnAndGlideInUnseenFrames) {
  // The walk over the table ends after the highest id defined so far: the
  // last id must still be reached, also when a lower one is defined after it.
  texture = makeTexture(false);
  constexpr unsigned Last = OverlayCount - 1;
  place(Last, 0.5f, 0.5f, 0.5f, 0.5f, 1, 1, 1, texture);   // lower right quarter
  place(0, 0, 0, 0.5f, 0.5f, 1, 1, 1, texture);            // upper left quarter
  clear(0);
  drawOverlays();
  unsigned char rgba[4];
  pixelAt(0.25, 0.25, rgba);
  EXPECT_EQ(rgba[0], 255);
  pixelAt(0.75, 0.75, rgba);
  EXPECT_EQ(rgba[0], 255);
  pixelAt(0.75, 0.25, rgba);
  EXPECT_EQ(rgba[0], 0);

  // A frame that is not drawn (the recorder seeking) still glides both.
  moveOverlay(0, 1, 0, 0.4f);
  moveOverlay(Last, 1, 0.5f, 0.4f);
  frameDrawing = false;
  drawOverlays();
  frameDrawing = true;
  EXPECT_FLOAT_EQ(OverlayTable[0].sprite.x, 0.01f);
  EXPECT_FLOAT_EQ(OverlayTable[Last].sprite.x, 0.51f);
}

TEST_F(OverlayDrawTest, LeavesDepthBlendAndTextureOffAndTheMatricesAsTheyWere) {
  texture = makeTexture(false);
  place(1, 0, 0, 1, 1, 1, 1, 1, texture);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  GLfloat projection[16], modelview[16], after[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  GLint projectionDepth = 0, modelviewDepth = 0, depth = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);

  drawOverlays();

  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLint blendSource = 0, blendDestination = 0, mode = 0;
  glGetIntegerv(GL_BLEND_SRC, &blendSource);
  glGetIntegerv(GL_BLEND_DST, &blendDestination);
  EXPECT_EQ(blendSource, GL_ONE);
  EXPECT_EQ(blendDestination, GL_ONE);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, projectionDepth);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, modelviewDepth);
  glGetFloatv(GL_PROJECTION_MATRIX, after);
  EXPECT_EQ(std::memcmp(after, projection, sizeof after), 0);
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  EXPECT_EQ(std::memcmp(after, modelview, sizeof after), 0);
  // The picture was magnified smoothly.
  GLint filter = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
  EXPECT_EQ(filter, GL_LINEAR);
  glLoadIdentity();
}

namespace {
struct ParticleDrawTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(ensureGlContext(Side, Side));
    glViewport(0, 0, Side, Side);
    std::memset(ParticleEmitters, 0, sizeof ParticleEmitters);
    FrameClock.measuredRate = 40;
    // A 4-unit square view onto the origin, as the frame leaves things for particles.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    // Both faces of a sliver count here; the world's render state (culling
    // on) left by an earlier test in the same process would hide the slivers
    // that wind clockwise on this view.
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void TearDown() override { std::memset(ParticleEmitters, 0, sizeof ParticleEmitters); }
};

// Counts the pixels drawn and checks each against the two fire colours.
int firePixels(int* strangers) {
  static unsigned char pixels[Side * Side * 4];
  glReadPixels(0, 0, Side, Side, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  int drawn = 0;
  *strangers = 0;
  for (int i = 0; i < Side * Side; ++i) {
    const unsigned char* p = pixels + 4 * i;
    if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
    ++drawn;
    bool fire = std::abs(p[0] - 204) <= 1 && std::abs(p[2] - 26) <= 1 &&
                (std::abs(p[1] - 153) <= 1 || std::abs(p[1] - 77) <= 1);
    *strangers += !fire;
  }
  return drawn;
}
}  // namespace

TEST_F(ParticleDrawTest, FireEmitterDrawsStreaksInItsColoursAtFullAlpha) {
  defineEmitter(0, 0, 0, 0, 4, 6.7f, 4, 0, 1, 0, 0, 15);
  animateParticles();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  int strangers = 0;
  int drawn = firePixels(&strangers);
  EXPECT_GT(drawn, 20);
  EXPECT_EQ(strangers, 0);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[3], 1.0f);
  // Drawing changes no switch the frame relies on.
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(ParticleDrawTest, OtherKindsMoveButShowNothing) {
  defineEmitter(0, 0, 0, 0, 4, 6.7f, 4, 3, 1, 0, 0, 15);
  animateParticles();
  int strangers = 0;
  EXPECT_EQ(firePixels(&strangers), 0);
  EXPECT_LT(ParticleEmitters[0].particles[0].age, 15.0f);
}

TEST_F(ParticleDrawTest, StreaksLieAlongTheVelocity) {
  defineEmitter(1, 0, 0, 0, 4, 6.7f, 4, 0, 1, 0, 0, 1e9f);
  // One particle, made to move right and barely up, the others parked out of view.
  for (Particle& p : ParticleEmitters[1].particles) p.position[0] = 50, p.age = 0;
  Particle& p = ParticleEmitters[1].particles[0];
  p.position[0] = -1, p.position[1] = 0, p.position[2] = 0;
  p.velocity[0] = 8, p.velocity[1] = 0.18f, p.velocity[2] = 0;   // gravity takes the 0.18 in this frame
  animateParticles();
  // From x = -0.9 to the tip 0.2 of the velocity ahead at 0.7, 0.17 high at
  // its tail (vx lifts the sliver); 16 pixels per unit, the origin at 32.
  unsigned char rgba[4];
  int first = -1, last = -1;
  for (int column = 0; column < Side; ++column) {
    readPixel(column, Side / 2, rgba);
    if (rgba[0] == 0) continue;
    if (first < 0) first = column;
    last = column;
  }
  EXPECT_NEAR(first, (2 - 0.9) * 16, 2);
  EXPECT_GT(last, (2 + 0.2) * 16);
  EXPECT_LE(last, (2 + 0.7) * 16 + 1);
  readPixel(Side / 2, Side / 2 + 8, rgba);   // half a unit above: nothing
  EXPECT_EQ(rgba[0], 0);
}
