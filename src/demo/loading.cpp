// The demo as one call: the loading phase behind its scrolling loading screen,
// the music start, the timeline, the shutdown. Loading is synchronous; each
// step is followed by one frame so the progress bar moves.
#include "demo/demo.h"
#include "assets/assets.h"
#include "audio/audio.h"
#include "render/render.h"
#include "shell/shell.h"
#include "platform/platform.h"

namespace {
// Scene models stay hidden until the timeline shows them.
void loadHidden(const char* path, int slot) {
  loadModel(path, slot);
  setSlotVisible(slot, 0);
}
}  // namespace

void showLoadProgress(float offset, float width) {
  defineOverlay(100, offset, 0, 3, 1, "betoltk.tga", 1, 1, 1, 1);
  defineOverlay(101, 0, 0.89f, width, 0.04f, "betoltcsik.tga", 1, 1, 1, 1);
}

void runLoadingPhase() {
  // The camera waits at the origin, level, behind the loading screen; events
  // are pumped after every frame, so the pointer must not turn it meanwhile.
  pointerTurnsCamera = false;
  for (int i = 0; i < 3; ++i) Camera.position[i] = 0;
  Camera.pitch = Camera.yaw = Camera.roll = 0;

  showLoadProgress(0, 0.08f);
  loadHidden("..\\DATA\\glm\\szobor.glm", 101);
  LoadScale = 3.0;   // the orbit scene's copy of the sculpture, three times as large
  loadHidden("..\\DATA\\glm\\szobor.glm", 131);
  LoadScale = 1.0;
  demoFrame();

  // The logos wait off screen and transparent until their scenes.
  showLoadProgress(-0.1f, 0.1f);
  defineOverlay(110, -1, -1, 1, 1, "elogo.tga", 1, 1, 1, 0);
  demoFrame();

  showLoadProgress(-0.2f, 0.17f);
  defineOverlay(111, -1, -1, 1, 1, "vlogo.tga", 1, 1, 1, 0);
  demoFrame();

  showLoadProgress(-0.4f, 0.21f);
  loadHidden("..\\DATA\\glm\\szivarvany.glm", 102);
  demoFrame();

  showLoadProgress(-0.42f, 0.22f);
  loadHidden("..\\DATA\\glm\\nyalab.glm", 103);
  demoFrame();

  showLoadProgress(-1, 0.5f);
  loadHidden("..\\DATA\\glm\\harmadik.glm", 104);
  demoFrame();

  showLoadProgress(-1.4f, 0.7f);
  loadHidden("..\\DATA\\glm\\korengeteg.glm", 105);
  setSlotPosition(105, 0, -0.7f, 0);
  demoFrame();

  // The height maps switch the landscape on when they load; it stays off
  // until the landscape scene.
  showLoadProgress(-1.48f, 0.74f);
  loadTerrain("2map");
  landscapeEnabled = 0;
  loadHidden("..\\DATA\\glm\\gyuruk.glm", 110);
  demoFrame();

  showLoadProgress(-1.54f, 0.77f);
  loadHidden("..\\DATA\\glm\\gyuru1.glm", 111);
  demoFrame();

  showLoadProgress(-1.6f, 0.8f);
  loadHidden("..\\DATA\\glm\\gyuru2.glm", 112);
  demoFrame();

  showLoadProgress(-1.68f, 0.84f);
  loadHidden("..\\DATA\\glm\\gyuru3.glm", 113);
  demoFrame();

  // The picture strip lines up right of the screen, alternating between two heights.
  showLoadProgress(-1.76f, 0.88f);
  loadHidden("..\\DATA\\glm\\gyuru4.glm", 114);
  for (int k = 1; k <= 9; ++k) {
    char name[16] = "ef_0.tga";
    name[3] = char('0' + k);
    defineOverlay(200 + k, 1 + 0.28f * float(k - 1), k % 2 == 1 ? 0.82f : 0.72f, 0.24f, 0.18f, name,
                  1, 1, 1, 1);
  }
  demoFrame();

  showLoadProgress(-1.82f, 0.91f);
  loadHidden("..\\DATA\\glm\\gyuru5.glm", 115);
  demoFrame();

  showLoadProgress(-1.88f, 0.94f);
  loadHidden("..\\DATA\\glm\\gyuru6.glm", 116);
  demoFrame();

  showLoadProgress(-1.92f, 0.96f);
  loadHidden("..\\DATA\\glm\\gyuru7.glm", 117);
  demoFrame();

  // The last step shows no frame: the timeline's first frame follows at once.
  showLoadProgress(-2, 1);
  loadHidden("..\\DATA\\glm\\gyuru8.glm", 118);

  hideOverlay(100);
  hideOverlay(101);
}

void runDemoSequence() {
  platformTimelineLength(timelineLength());
  runLoadingPhase();
  playMusic(platformSoundTrack());
  runTimeline();
  shutdownProgram();
}
