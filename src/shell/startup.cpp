// The entry sequence: banner, engine line, pool reservation, display mode
// (three game modes, then an 800 x 600 window), the GPU and version report,
// callback registration, world initialisation and the demo. It never returns:
// the demo ends the process through the orderly shutdown.
#include "shell/shell.h"
#include "assets/assets.h"
#include "demo/demo.h"
#include "render/render.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "platform/window.h"
#include <cstdlib>
#include <cstring>

ScreenSizeRecord ScreenSize;
float ScreenCopySize = 512;

namespace {
const char* const ModeStrings[3] = {"1024x768:32", "800x600:32", "800x600:16"};

// Tries the three full-screen modes in order; after the third refusal opens
// the 800 x 600 window. GLUT is initialised once, before the first attempt.
void negotiateDisplay(int* argc, char** argv) {
  ScreenCopySize = 512;
  consoleLine("g_Int: ", "");
  consolePrintf("Aktiválás %s", ModeStrings[0]);
  windowInit(argc, argv);
  for (int attempt = 0;; ++attempt) {
    if (windowTryGameMode(ModeStrings[attempt])) break;
    consoleAttemptFailed();
    consoleLine("g_Int: ", "A DEPTH_BUFFER, DOUBLE_BUFFER, RGBA sikertelen\n");
    if (attempt == 2) {
      setConsoleColour(ColourLabel);
      consoleWrite("g_Int: ");
      setConsoleColour(ColourError);
      consoleWrite("Nincs OpenGL gyorsítás.\n");
      consoleLine("g_Int: ", "Kísérlet az ablakos mód eléréséhez...\n");
      windowCreate(800, 600, "-=ZEPT Grafikus Motor=-");
      break;
    }
    ScreenCopySize = 512;
    consoleLine("g_Int: ", "");
    consolePrintf("Aktiválás %s", ModeStrings[attempt + 1]);
  }
  windowSetTitle("-=ZEPT OpenGL grafikus motor=-");
  consoleWrite("\n");
}

void reportOpenGl() {
  consoleLine("g_Int: ", "GPU: ");
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  setConsoleColour(ColourLabel);
  consolePrintf("%s %s", vendor ? vendor : "", renderer ? renderer : "");

  bool ok = false;
  char text[128];
  snprintf(text, sizeof text, "%s", platformVersionText(nullptr));
  if (version) {
    float number = float(atof(version));
    ok = number >= 1.9f;
    if (strlen(version) >= 3) snprintf(text, sizeof text, "%s", platformVersionText(version));
  }
  consoleCheckLine("\ng_Int:", text, ok);
  consoleWrite("\n");
}
}  // namespace

int runProgram(int argc, char** argv) {
  printBanner();
  if (!platformCheckProcessor()) {
    char line[160];
    snprintf(line, sizeof line, "A grafikus motor elindult (%s), beállítások alkalmazása...\n",
             platformBuildTag());
    consoleLine("e_Int: ", line);
  }
  reservePool();
  negotiateDisplay(&argc, argv);
  reportOpenGl();
  windowRegisterInput(keyUp, mouseMotion);
  ScreenSize.width = windowModeWidth();
  ScreenSize.height = windowModeHeight();
  setSwapInterval(0);
  windowRegisterFrame(frameCallback, keyDown);
  initWorld();
  runDemoSequence();
  windowMainLoop();
  return 0;
}
