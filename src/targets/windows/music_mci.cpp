// The sound track through the media control interface: an "open" command
// with the device type chosen from the file name, then "play". Results are
// ignored; a missing device leaves the demo silent.
#include "platform/platform.h"
#include "base/base.h"
#include <windows.h>
#include <mmsystem.h>
#include <cstdio>
#include <cstring>

void openMusic(const char* file, const char* alias) {
  char command[1024];
  char reply[1024];
  char folder[64];
  platformPath(PlatformMusicFolder, folder, sizeof folder);
  snprintf(command, sizeof command, "open %s%s type ", folder, file);
  const char* device = nullptr;
  if (strstr(file, ".mp3") || strstr(file, ".MP3"))
    device = "MPEGVideo alias ";
  else if (strstr(file, ".wav") || strstr(file, ".WAV"))
    device = "waveaudio alias ";
  else if (strstr(file, ".mid") || strstr(file, ".MID"))
    device = "sequencer alias ";
  if (!device) return;
  strncat(command, device, sizeof command - strlen(command) - 1);
  strncat(command, alias, sizeof command - strlen(command) - 1);
  mciSendStringA(command, reply, sizeof reply, nullptr);
  // The log keeps the commands sent, one after another on one line.
  char entry[1100];
  snprintf(entry, sizeof entry, "%s ", command);
  writeLogFile(entry);
}

void sendMciPlay(const char* alias) {
  char command[1024];
  char reply[1024];
  snprintf(command, sizeof command, "play %s", alias);
  mciSendStringA(command, reply, sizeof reply, nullptr);
}

void platformPlayMusic(const char* fileName) {
  openMusic(fileName, "aaa");
  sendMciPlay("aaa");
}

const char* platformSoundTrack() { return "zept_hm.mp3"; }
