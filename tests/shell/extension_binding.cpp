// The Linux extension check lines and flags for every combination of the two
// extensions offered or missing (a driver here cannot be made to lack them,
// so the binding is driven with the answers GLEW would give).
#include "console_capture.h"
#include "shell/shell.h"
#include "platform/linux/shared.h"
#include "platform/gl_api.h"
#include <gtest/gtest.h>

namespace {
struct EntryPoints {
  PFNGLACTIVETEXTUREARBPROC activeTexture;
  PFNGLMULTITEXCOORD1FARBPROC texCoord1;
  PFNGLMULTITEXCOORD2FARBPROC texCoord2;
  PFNGLMULTITEXCOORD1FVARBPROC texCoord1v;
  PFNGLMULTITEXCOORD2FVARBPROC texCoord2v;
  PFNGLCLIENTACTIVETEXTUREARBPROC clientTexture;
};
EntryPoints multitextureEntryPoints() {
  return {glActiveTextureARB,    glMultiTexCoord1fARB,  glMultiTexCoord2fARB,
          glMultiTexCoord1fvARB, glMultiTexCoord2fvARB, glClientActiveTextureARB};
}
void restore(const EntryPoints& e) {
  glActiveTextureARB = e.activeTexture;
  glMultiTexCoord1fARB = e.texCoord1;
  glMultiTexCoord2fARB = e.texCoord2;
  glMultiTexCoord1fvARB = e.texCoord1v;
  glMultiTexCoord2fvARB = e.texCoord2v;
  glClientActiveTextureARB = e.clientTexture;
}
}  // namespace

TEST(LinuxExtensionBinding, EachExtensionIsReportedAsItIsFound) {
  const std::string multitextureOk = checkLine("g_Int:", " GL_ARB_MULTITEXTURE", true);
  const std::string multitextureMissing =
      checkLine("g_Int:", " NINCS GL_ARB_MULTITEXTURE! Súlyos hiba! Kísérlet a folytatásra", false);
  const std::string buffersOk = checkLine("g_Int:", " GL_ARB_VERTEX_BUFFER_OBJECT", true);
  const std::string buffersMissing = checkLine("g_Int:", " GL_ARB_VERTEX_BUFFER_OBJECT", false);
  struct Case {
    bool multitexture, buffers;
    std::string transcript;
  } cases[] = {
      {true, true, multitextureOk + buffersOk},
      {false, true, multitextureMissing + buffersOk},
      {true, false, multitextureOk + buffersMissing},
      {false, false, multitextureMissing + buffersMissing},
  };
  const EntryPoints driver = multitextureEntryPoints();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "multitexture " << c.multitexture << ", buffers " << c.buffers);
    multitextureAvailable = 7;
    vertexBuffersAvailable = 7;
    EXPECT_EQ(consoleOutputOf([&] { linuxBindExtensions(c.multitexture, c.buffers); }), c.transcript);
    EXPECT_EQ(multitextureAvailable, c.multitexture ? 1 : 0);
    EXPECT_EQ(vertexBuffersAvailable, c.buffers ? 1 : 0);
    if (!c.multitexture) {
      // Every multitexture call goes to a stand-in that does nothing; there is
      // no OpenGL context here, so a real entry point could not be called.
      ASSERT_NE(glActiveTextureARB, nullptr);
      ASSERT_NE(glMultiTexCoord1fARB, nullptr);
      ASSERT_NE(glMultiTexCoord2fARB, nullptr);
      ASSERT_NE(glMultiTexCoord1fvARB, nullptr);
      ASSERT_NE(glMultiTexCoord2fvARB, nullptr);
      ASSERT_NE(glClientActiveTextureARB, nullptr);
      const GLfloat pair[2] = {0.5f, 0.5f};
      glActiveTextureARB(GL_TEXTURE1_ARB);
      glMultiTexCoord1fARB(GL_TEXTURE1_ARB, 0.5f);
      glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0.5f, 0.5f);
      glMultiTexCoord1fvARB(GL_TEXTURE1_ARB, pair);
      glMultiTexCoord2fvARB(GL_TEXTURE1_ARB, pair);
      glClientActiveTextureARB(GL_TEXTURE1_ARB);
    } else {
      // Found entry points are kept as the driver gave them.
      EXPECT_EQ(glActiveTextureARB, driver.activeTexture);
    }
    restore(driver);
  }
  multitextureAvailable = 1;
  vertexBuffersAvailable = 1;
}
