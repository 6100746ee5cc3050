// The extension check lines and flags for every combination of the two
// extensions found or missing, and each side's rule for "found" (a driver
// here cannot be made to lack them, so the sides are driven with the answers
// GLEW, or wglGetProcAddress on Windows, would give).
#include "console_capture.h"
#include "shell/shell.h"
#include "targets/linux/linux_side.h"
#include "targets/windows/extension_lookup.h"
#include "platform/gl_api.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>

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

TEST(ExtensionReport, EachExtensionIsReportedAsItIsFound) {
  // Every side prints the same lines: the missing-multitexture text is the
  // engine's unaccented one on Linux too.
  const std::string multitextureOk = checkLine("g_Int:", " GL_ARB_MULTITEXTURE", true);
  const std::string multitextureMissing =
      checkLine("g_Int:", " NINCS GL_ARB_MULTITEXTURE! Sulyos hiba! Kíserlet a folytatasra   ", false);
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
    EXPECT_EQ(consoleOutputOf([&] { reportExtensions({c.multitexture, c.buffers}); }), c.transcript);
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

// Linux: GLEW's flag for an extension counts only together with every one of
// its entry points; a driver that lists an extension without giving all its
// functions, or gives them without listing it, has it missing.
TEST(LinuxExtensionBinding, GlewFlagAndEveryEntryPointDecide) {
  const EntryPoints driver = multitextureEntryPoints();
  const auto savedGen = glGenBuffersARB;
  const auto savedBind = glBindBufferARB;
  const auto savedData = glBufferDataARB;
  const auto savedDelete = glDeleteBuffersARB;
  const GLboolean savedMultitexture = GLEW_ARB_multitexture;
  const GLboolean savedBuffers = GLEW_ARB_vertex_buffer_object;
  // GLEW keeps its flags in these variables (its GLEW_... names read them as
  // constants); the test sets them as glewInit would.
  // Addresses of a fake driver: never called, only tested for null.
  static char driverCode[10];
  auto fake = [](int i) { return reinterpret_cast<void*>(driverCode + i); };
  auto giveAll = [&] {
    glActiveTextureARB = reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(fake(0));
    glMultiTexCoord1fARB = reinterpret_cast<PFNGLMULTITEXCOORD1FARBPROC>(fake(1));
    glMultiTexCoord2fARB = reinterpret_cast<PFNGLMULTITEXCOORD2FARBPROC>(fake(2));
    glMultiTexCoord1fvARB = reinterpret_cast<PFNGLMULTITEXCOORD1FVARBPROC>(fake(3));
    glMultiTexCoord2fvARB = reinterpret_cast<PFNGLMULTITEXCOORD2FVARBPROC>(fake(4));
    glClientActiveTextureARB = reinterpret_cast<PFNGLCLIENTACTIVETEXTUREARBPROC>(fake(5));
    glGenBuffersARB = reinterpret_cast<PFNGLGENBUFFERSARBPROC>(fake(6));
    glBindBufferARB = reinterpret_cast<PFNGLBINDBUFFERARBPROC>(fake(7));
    glBufferDataARB = reinterpret_cast<PFNGLBUFFERDATAARBPROC>(fake(8));
    glDeleteBuffersARB = reinterpret_cast<PFNGLDELETEBUFFERSARBPROC>(fake(9));
  };
  struct Case {
    bool multitextureListed, buffersListed;
    int missing;   // the entry point GLEW could not load (0 to 9 in lookup order), or -1
    bool multitexture, buffers;
  } cases[] = {
      {true, true, -1, true, true},   {false, true, -1, false, true}, {true, false, -1, true, false},
      {false, false, -1, false, false}, {true, true, 0, false, true},   {true, true, 1, false, true},
      {true, true, 2, false, true},   {true, true, 3, false, true},   {true, true, 4, false, true},
      {true, true, 5, false, true},   {true, true, 6, true, false},   {true, true, 7, true, false},
      {true, true, 8, true, false},   {true, true, 9, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "listed " << c.multitextureListed << c.buffersListed << ", missing "
                                    << c.missing);
    giveAll();
    switch (c.missing) {
      case 0: glActiveTextureARB = nullptr; break;
      case 1: glMultiTexCoord1fARB = nullptr; break;
      case 2: glMultiTexCoord2fARB = nullptr; break;
      case 3: glMultiTexCoord1fvARB = nullptr; break;
      case 4: glMultiTexCoord2fvARB = nullptr; break;
      case 5: glClientActiveTextureARB = nullptr; break;
      case 6: glGenBuffersARB = nullptr; break;
      case 7: glBindBufferARB = nullptr; break;
      case 8: glBufferDataARB = nullptr; break;
      case 9: glDeleteBuffersARB = nullptr; break;
      default: break;
    }
    __GLEW_ARB_multitexture = c.multitextureListed ? GL_TRUE : GL_FALSE;
    __GLEW_ARB_vertex_buffer_object = c.buffersListed ? GL_TRUE : GL_FALSE;
    const ExtensionsFound found = linuxExtensionsFound();
    EXPECT_EQ(found.multitexture, c.multitexture);
    EXPECT_EQ(found.vertexBuffers, c.buffers);
  }
  __GLEW_ARB_multitexture = savedMultitexture;
  __GLEW_ARB_vertex_buffer_object = savedBuffers;
  restore(driver);
  glGenBuffersARB = savedGen;
  glBindBufferARB = savedBind;
  glBufferDataARB = savedData;
  glDeleteBuffersARB = savedDelete;
}

// Windows: an extension the driver lists but whose entry points it does not
// all give is treated as missing. wglGetProcAddress says "not found" with
// null, or with 1, 2, 3 or -1 on some drivers; none of these is ever stored
// where the engine would call it.
TEST(WindowsExtensionBinding, AListedExtensionCountsOnlyWithEveryEntryPoint) {
  static const char* const Names[] = {"glActiveTextureARB",   "glMultiTexCoord1fARB",  "glMultiTexCoord2fARB",
                                      "glMultiTexCoord1fvARB", "glMultiTexCoord2fvARB", "glClientActiveTextureARB",
                                      "glGenBuffersARB",       "glBindBufferARB",       "glBufferDataARB",
                                      "glDeleteBuffersARB"};
  constexpr int NameCount = int(sizeof Names / sizeof Names[0]);
  // Addresses the fake driver hands out: never called, only compared.
  static char driverCode[NameCount];
  struct Case {
    bool multitextureListed, buffersListed;
    const char* unanswered;   // the name the driver has no address for
    intptr_t answer;          // what it says instead
    bool multitexture, buffers;
  } cases[] = {
      {true, true, nullptr, 0, true, true},
      {false, false, nullptr, 0, false, false},
      {true, true, "glClientActiveTextureARB", 0, false, true},
      {true, true, "glActiveTextureARB", 3, false, true},
      {true, true, "glMultiTexCoord2fARB", -1, false, true},
      {true, true, "glMultiTexCoord1fvARB", 1, false, true},
      {true, true, "glBufferDataARB", 0, true, false},
      {true, true, "glGenBuffersARB", 2, true, false},
      {true, false, "glBufferDataARB", 0, true, false},
      {false, true, "glActiveTextureARB", 0, false, true},
  };
  const EntryPoints driver = multitextureEntryPoints();
  const auto savedGen = glGenBuffersARB;
  const auto savedBind = glBindBufferARB;
  const auto savedData = glBufferDataARB;
  const auto savedDelete = glDeleteBuffersARB;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "listed " << c.multitextureListed << c.buffersListed << ", unanswered "
                                    << (c.unanswered ? c.unanswered : "none") << " (" << c.answer << ")");
    int asked = 0;
    auto lookUp = [&](const char* name) -> void* {
      ++asked;
      if (c.unanswered && strcmp(name, c.unanswered) == 0) return reinterpret_cast<void*>(c.answer);
      for (int i = 0; i < NameCount; ++i)
        if (strcmp(name, Names[i]) == 0) return driverCode + i;
      return nullptr;
    };
    multitextureAvailable = 7;
    vertexBuffersAvailable = 7;
    // What the Windows side's platformFindExtensions does, then the report.
    ExtensionsFound found{};
    consoleOutputOf([&] {
      found = findListedExtensions(c.multitextureListed, c.buffersListed, lookUp);
      reportExtensions(found);
    });
    EXPECT_EQ(found.multitexture, c.multitexture);
    EXPECT_EQ(found.vertexBuffers, c.buffers);
    EXPECT_EQ(multitextureAvailable, c.multitexture ? 1 : 0);
    EXPECT_EQ(vertexBuffersAvailable, c.buffers ? 1 : 0);
    // Only listed extensions are looked up.
    EXPECT_EQ(asked, (c.multitextureListed ? 6 : 0) + (c.buffersListed ? 4 : 0));
    const void* multitextureEntries[] = {
        reinterpret_cast<void*>(glActiveTextureARB),    reinterpret_cast<void*>(glMultiTexCoord1fARB),
        reinterpret_cast<void*>(glMultiTexCoord2fARB),  reinterpret_cast<void*>(glMultiTexCoord1fvARB),
        reinterpret_cast<void*>(glMultiTexCoord2fvARB), reinterpret_cast<void*>(glClientActiveTextureARB)};
    for (int i = 0; i < 6; ++i) {
      if (c.multitexture) {
        EXPECT_EQ(multitextureEntries[i], driverCode + i) << Names[i];
      } else {
        // Stand-ins: real functions of ours, none of them a driver address.
        ASSERT_TRUE(entryPointFound(multitextureEntries[i])) << Names[i];
        for (int j = 0; j < NameCount; ++j) ASSERT_NE(multitextureEntries[i], driverCode + j) << Names[i];
      }
    }
    if (!c.multitexture) {
      const GLfloat pair[2] = {0.5f, 0.5f};
      glActiveTextureARB(GL_TEXTURE1_ARB);
      glMultiTexCoord1fARB(GL_TEXTURE1_ARB, 0.5f);
      glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0.5f, 0.5f);
      glMultiTexCoord1fvARB(GL_TEXTURE1_ARB, pair);
      glMultiTexCoord2fvARB(GL_TEXTURE1_ARB, pair);
      glClientActiveTextureARB(GL_TEXTURE1_ARB);
    }
    if (c.buffersListed) {
      const void* bufferEntries[] = {reinterpret_cast<void*>(glGenBuffersARB), reinterpret_cast<void*>(glBindBufferARB),
                                     reinterpret_cast<void*>(glBufferDataARB),
                                     reinterpret_cast<void*>(glDeleteBuffersARB)};
      // A found entry point is kept; the unanswered one is null, never the driver's odd answer.
      for (int i = 0; i < 4; ++i) {
        const bool unanswered = c.unanswered && strcmp(Names[6 + i], c.unanswered) == 0;
        EXPECT_EQ(bufferEntries[i], unanswered ? nullptr : static_cast<const void*>(driverCode + 6 + i)) << Names[6 + i];
      }
    }
    restore(driver);
    glGenBuffersARB = savedGen;
    glBindBufferARB = savedBind;
    glBufferDataARB = savedData;
    glDeleteBuffersARB = savedDelete;
  }
  multitextureAvailable = 1;
  vertexBuffersAvailable = 1;
}
