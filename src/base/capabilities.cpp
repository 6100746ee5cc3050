// OpenGL capability flags and the two extension check lines. Each platform
// side binds the entry points its own way (GLEW on Linux, wglGetProcAddress
// on Windows) and only says what it found; the lines, the flags and the
// do-nothing stand-ins are decided here, once for every side.
#include "base/base.h"
#include "platform/gl_api.h"
#include "platform/platform.h"

int32_t multitextureAvailable = 1;
uint8_t vertexBuffersAvailable = 1;

const char* const TextMultitextureOk = " GL_ARB_MULTITEXTURE";
const char* const TextMultitextureMissing = " NINCS GL_ARB_MULTITEXTURE! Sulyos hiba! Kíserlet a folytatasra   ";
const char* const TextVertexBuffers = " GL_ARB_VERTEX_BUFFER_OBJECT";

namespace {
// Stand-ins for the multitexture entry points when the driver lacks them. They
// keep the calling convention of the real ones, so the stack stays balanced.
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

void reportExtensions(ExtensionsFound found) {
  if (found.multitexture) {
    consoleCheckLine("g_Int:", TextMultitextureOk, true);
    multitextureAvailable = 1;
  } else {
    // Drawing goes on without detail textures: the stand-ins make every
    // multitexture call harmless, and the line says so as a failure.
    consoleCheckLine("g_Int:", TextMultitextureMissing, false);
    useNoMultitexture();
  }
  // Without the buffer entry points the flag keeps everyone from calling them.
  consoleCheckLine("g_Int:", TextVertexBuffers, found.vertexBuffers);
  vertexBuffersAvailable = found.vertexBuffers ? 1 : 0;
}

void bindExtensions() { reportExtensions(platformFindExtensions()); }
void setSwapInterval(int interval) { platformSetSwapInterval(interval); }
