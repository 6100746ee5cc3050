// The sound track: started once when loading ends and stopped at shutdown.
// Which player does the work is the platform's business.
#include "audio/audio.h"
#include "platform/platform.h"

uint8_t musicEnabled = 1;

void playMusic(const char* fileName) {
  if (musicEnabled != 1) return;
  platformPlayMusic(fileName);
}

void stopMusic() { platformStopMusic(); }
