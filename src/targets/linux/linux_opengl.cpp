// Linux OpenGL binding: the ARB entry points through GLEW, what of them the
// driver gave, the accented version texts, and no swap-interval call (the
// driver decides). The check lines are the engine's, from what is found here.
#include "platform/platform.h"
#include "platform/gl_api.h"
#include "targets/linux/linux_side.h"
#include <cstdio>

ExtensionsFound linuxExtensionsFound() {
  // An extension counts only when GLEW saw it in the driver's list and every
  // one of its entry points was returned: a driver that lists multitexturing
  // without giving its functions must not have them called.
  ExtensionsFound found;
  found.multitexture = GLEW_ARB_multitexture && glActiveTextureARB && glMultiTexCoord1fARB && glMultiTexCoord2fARB &&
                       glMultiTexCoord1fvARB && glMultiTexCoord2fvARB && glClientActiveTextureARB;
  found.vertexBuffers =
      GLEW_ARB_vertex_buffer_object && glGenBuffersARB && glBindBufferARB && glBufferDataARB && glDeleteBuffersARB;
  return found;
}

ExtensionsFound platformFindExtensions() {
  // glewInit's status is not the verdict: what it loaded is, entry point by
  // entry point (the headless context judges its status when it opens).
  glewInit();
  return linuxExtensionsFound();
}

void platformSetSwapInterval(int) {}

const char* platformVersionText(const char* version) {
  static char text[96];
  if (!version) return " Ismeretlen OpenGL verzió";
  snprintf(text, sizeof text, " Az OpenGL verziója %c%c%c", version[0], version[1], version[2]);
  return text;
}
