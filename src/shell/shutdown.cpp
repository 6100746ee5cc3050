// The orderly end: three console lines, the music stopped where the target
// has a player to stop, full screen left, textures deleted, the triangle pool
// released, exit status 0.
#include "shell/shell.h"
#include "assets/assets.h"
#include "audio/audio.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "platform/window.h"
#include <cstdlib>

void shutdownProgram() {
  consoleLine("g_Int: ", "Ablakok bezárása...");
  stopMusic();
  windowLeaveGameMode();
  consoleLine("\ne_Int: ", "Tárolók felszabadítása...\n");
  for (uint32_t id = 1; id < TextureNameCount; ++id)
    if (TextureNames[id] != 0 && glIsTexture(TextureNames[id])) glDeleteTextures(1, &TextureNames[id]);
  releasePool();
  consoleLine("e_Int: ", "Program lezárása...\n");
  platformExit(0);
}
