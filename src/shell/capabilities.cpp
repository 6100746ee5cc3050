// OpenGL capability flags and the texts of the two extension check lines.
// Each platform side binds the entry points its own way (GLEW on Linux,
// wglGetProcAddress on Windows) and reports through these texts.
#include "shell/shell.h"
#include "platform/platform.h"
#include <cstring>

int32_t multitextureAvailable = 1;
uint8_t vertexBuffersAvailable = 1;

const char* const TextMultitextureOk = " GL_ARB_MULTITEXTURE";
const char* const TextMultitextureMissing = " NINCS GL_ARB_MULTITEXTURE! Sulyos hiba! Kíserlet a folytatasra   ";
const char* const TextVertexBuffers = " GL_ARB_VERTEX_BUFFER_OBJECT";

void bindExtensions() { platformBindExtensions(); }
void setSwapInterval(int interval) { platformSetSwapInterval(interval); }

bool processorNamesAmd(const char* identification) {
  const char* const Marks[] = {"AMD", "amd", "Athlon", "ATHLON", "athlon"};
  for (const char* mark : Marks)
    if (strstr(identification, mark)) return true;
  return false;
}
