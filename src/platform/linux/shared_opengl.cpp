// Linux OpenGL binding: the ARB entry points through GLEW with the two check
// lines, do-nothing stand-ins and a failure line where multitexturing is
// missing, the accented version texts, and no swap-interval call (the driver
// decides).
#include "platform/platform.h"
#include "platform/gl_api.h"
#include "platform/linux/shared.h"
#include "shell/shell.h"
#include <cstdio>

namespace {
// Stand-ins for the multitexture entry points when the driver lacks them.
void GLAPIENTRY noActiveTexture(GLenum) {}
void GLAPIENTRY noMultiTexCoord1f(GLenum, GLfloat) {}
void GLAPIENTRY noMultiTexCoord2f(GLenum, GLfloat, GLfloat) {}
void GLAPIENTRY noMultiTexCoord1fv(GLenum, const GLfloat*) {}
void GLAPIENTRY noMultiTexCoord2fv(GLenum, const GLfloat*) {}
void GLAPIENTRY noClientActiveTexture(GLenum) {}

// The missing-multitexture text in the Linux spelling, accented like the
// other Linux texts; the check line pads it to its 66 columns.
const char* const TextMultitextureMissingLinux = " NINCS GL_ARB_MULTITEXTURE! Súlyos hiba! Kísérlet a folytatásra";
}  // namespace

void useNoMultitexture() {
  glActiveTextureARB = noActiveTexture;
  glMultiTexCoord1fARB = noMultiTexCoord1f;
  glMultiTexCoord2fARB = noMultiTexCoord2f;
  glMultiTexCoord1fvARB = noMultiTexCoord1fv;
  glMultiTexCoord2fvARB = noMultiTexCoord2fv;
  glClientActiveTextureARB = noClientActiveTexture;
  multitextureAvailable = 0;
}

void linuxBindExtensions(bool multitexture, bool vertexBuffers) {
  if (multitexture) {
    consoleCheckLine("g_Int:", TextMultitextureOk, true);
    multitextureAvailable = 1;
  } else {
    // Drawing goes on without detail textures: the stand-ins make every
    // multitexture call harmless, and the line says so as a failure.
    consoleCheckLine("g_Int:", TextMultitextureMissingLinux, false);
    useNoMultitexture();
  }
  consoleCheckLine("g_Int:", TextVertexBuffers, vertexBuffers);
  vertexBuffersAvailable = vertexBuffers ? 1 : 0;
}

void platformBindExtensions() {
  // Under EGL a GLEW built for GLX reports "no GLX display" after it has
  // loaded the entry points; the flags below are what counts either way.
  glewInit();
  // An extension counts only when every one of its entry points was found.
  const bool multitexture = GLEW_ARB_multitexture && glActiveTextureARB && glMultiTexCoord1fARB &&
                            glMultiTexCoord2fARB && glMultiTexCoord1fvARB && glMultiTexCoord2fvARB &&
                            glClientActiveTextureARB;
  const bool buffers =
      GLEW_ARB_vertex_buffer_object && glGenBuffersARB && glBindBufferARB && glBufferDataARB && glDeleteBuffersARB;
  linuxBindExtensions(multitexture, buffers);
}

void platformSetSwapInterval(int) {}

const char* platformVersionText(const char* version) {
  static char text[96];
  if (!version) return " Ismeretlen OpenGL verzió";
  snprintf(text, sizeof text, " Az OpenGL verziója %c%c%c", version[0], version[1], version[2]);
  return text;
}
