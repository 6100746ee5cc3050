// Small scenes for the renderer's OpenGL tests: the world's fixed state and
// tables, a few solid textures, triangles written straight into the pool,
// block boxes, and snapshots of the OpenGL state and of the picture.
#pragma once
#include "render/render.h"
#include "assets/assets.h"
#include "demo/demo.h"
#include "shell/shell.h"
#include "gl_context.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

constexpr int SceneSlot = 100;                 // a slot no other scene uses
constexpr uint32_t WhiteTextureId = 900;       // registry ids the tests fill themselves
constexpr uint32_t GrayTextureId = 901;
constexpr uint32_t DetailTextureId = 902;

// Everything a test may change, saved in SetUp and put back in TearDown, so
// that the tests of other subsystems in the same process see what they left.
class RenderScene : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void prepare(int side);  // context of side x side, world state, camera at the origin looking along -z

  int side = 0;
  // What the frames of a test draw: the eye at the origin looking along -z,
  // no tint, no landscape, the demo's particle and overlay passes.
  FrameView view{};
};

// A solid 2 x 2 texture of one grey level (alpha 1); returns its OpenGL name.
GLuint makeSolidTexture(float grey);
// Two triangles facing +z, from (x0, y0) to (x1, y1) at depth z, whose normals
// all are (0, 0, nz). Returns the index after the second triangle.
uint32_t writeQuad(uint32_t first, float x0, float y0, float x1, float y1, float z, float nz);
// Sets the box of one store block (model space).
void setBlockBox(int block, float x0, float y0, float z0, float x1, float y1, float z1);
// ModelDrawState for a part of SceneSlot with the given looks.
void describePart(bool cel, bool outline, uint32_t baseTexture = WhiteTextureId);
// The 3D view the frame sets up, on the whole test surface.
void sceneView();
void clearTo(float grey);

// Primitives OpenGL generated while `draw` ran.
template <class Draw>
uint64_t primitivesOf(Draw draw) {
  GLuint query = 0;
  glGenQueries(1, &query);
  glBeginQuery(GL_PRIMITIVES_GENERATED, query);
  draw();
  glEndQuery(GL_PRIMITIVES_GENERATED);
  GLuint64 count = 0;
  glGetQueryObjectui64v(query, GL_QUERY_RESULT, &count);
  glDeleteQueries(1, &query);
  return count;
}

// The RGB picture of the surface, bottom row first.
std::vector<unsigned char> readPicture(int side);
// Grey level (red channel) at one pixel.
int greyAt(int x, int y);

// The state a drawing call may touch, as OpenGL reports it.
struct GlState {
  GLint cullFace, cullMode, depthTest, depthFunc, polygonModes[2], blend, lineSmooth, lineSmoothHint;
  GLint texture1D[2], texture2D[2], activeUnit, clientUnit, arrayBuffer, vertexArray, texCoordArray[2];
  GLint modelviewDepth, projectionDepth, matrixMode;
  GLfloat modelview[16];
  bool operator==(const GlState& other) const;
};
GlState readGlState();
std::string describe(const GlState& state);
// Sets every entry of GlState away from what a drawing call leaves behind.
void disturbGlState();
// Checks the state every drawing call of the model renderer leaves.
void expectPartReturnState(const char* context);
