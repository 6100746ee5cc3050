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

namespace {
const char* const ModeStrings[3] = {"1024x768:32", "800x600:32", "800x600:16"};

void reportOpenGl() {
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  reportDriver(renderer, vendor, version);
}
}  // namespace

// Tries the three full-screen modes in order; after the third refusal opens
// the 800 x 600 window. GLUT is initialised once, before the first attempt.
void negotiateDisplay(int* argc, char** argv) {
  ScreenCopySize = ScreenCopyEdge;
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
    ScreenCopySize = ScreenCopyEdge;
    consoleLine("g_Int: ", "");
    consolePrintf("Aktiválás %s", ModeStrings[attempt + 1]);
  }
  windowSetTitle("-=ZEPT OpenGL grafikus motor=-");
  consoleWrite("\n");
}

void reportDriver(const char* renderer, const char* vendor, const char* version) {
  consoleLine("g_Int: ", "GPU: ");
  setConsoleColour(ColourLabel);
  // The driver's names are shown as the driver wrote them: only the engine's
  // own texts are put into the console's code page.
  consoleWriteBytes(vendor ? vendor : "");
  consoleWriteBytes(" ");
  consoleWriteBytes(renderer ? renderer : "");

  bool ok = false;
  char text[128];
  snprintf(text, sizeof text, "%s", platformVersionText(nullptr));
  if (version) {
    // Single precision on purpose: a version string "1.9" must pass.
    float number = float(atof(version));
    ok = number >= 1.9f;
    if (strlen(version) >= 3) snprintf(text, sizeof text, "%s", platformVersionText(version));
  }
  consoleCheckLine("\ng_Int:", text, ok);
  consoleWrite("\n");
}

void readScreenSize() {
  ScreenSize.width = windowModeWidth();
  ScreenSize.height = windowModeHeight();
}

// The window's display callback (the demo never returns to the event loop
// that would call it): one free-flight step, then a frame.
void frameCallback() {
  freeFlightStep();
  composeDemoFrame();
}

int runProgram(int argc, char** argv) {
  platformKeepFreedMemory();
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
  readScreenSize();
  setSwapInterval(0);
  windowRegisterFrame(frameCallback, keyDown);
  initWorld();
  demoFinish = shutdownProgram;
  runDemoSequence();
  windowMainLoop();
  return 0;
}
