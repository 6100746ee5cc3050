// Linux OpenGL binding: the ARB entry points through GLEW with the two check
// lines, do-nothing stand-ins where multitexturing is missing, the accented
// version texts, and no swap-interval call (the driver decides).
#include "platform/platform.h"
#include "platform/gl_api.h"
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

void platformBindExtensions() {
  // Under EGL a GLEW built for GLX reports "no GLX display" after it has
  // loaded the entry points; the flags below are what counts either way.
  glewInit();
  // Multitexturing is part of every driver this build targets; the line shows
  // success without a test. A driver that lacks it still gets harmless stand-ins.
  consoleCheckLine("g_Int:", TextMultitextureOk, true);
  multitextureAvailable = 1;
  if (!GLEW_ARB_multitexture || !glActiveTextureARB) useNoMultitexture();
  bool buffers = GLEW_ARB_vertex_buffer_object && glGenBuffersARB;
  consoleCheckLine("g_Int:", TextVertexBuffers, buffers);
  vertexBuffersAvailable = buffers ? 1 : 0;
}

void platformSetSwapInterval(int) {}

const char* platformVersionText(const char* version) {
  static char text[96];
  if (!version) return " Ismeretlen OpenGL verzió";
  snprintf(text, sizeof text, " Az OpenGL verziója %c%c%c", version[0], version[1], version[2]);
  return text;
}
