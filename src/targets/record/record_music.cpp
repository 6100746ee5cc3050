// The recorder's music side: nothing plays. The moment the program starts the
// track is remembered, and the video receives the track from that moment when
// it is finalised, as a listener of the real program would hear it.
#include "targets/record/record.h"
#include "platform/platform.h"
#include <climits>
#include <cstdlib>

RecordMusicRecord RecordMusic;

const char* platformSoundTrack() { return "zept_hm.ogg"; }

std::string soundTrackPath(const char* fileName) {
  const std::string relative = std::string(PlatformMusicFolder) + fileName;
  char resolved[PATH_MAX];
  return realpath(relative.c_str(), resolved) ? resolved : relative;
}

void platformPlayMusic(const char* fileName) {
  // The program starts the track once; a second start would be a second
  // player over the first, which a video cannot show, so the first counts.
  if (RecordMusic.started) return;
  RecordMusic.started = true;
  RecordMusic.startSeconds = virtualSeconds();
  RecordMusic.path = soundTrackPath(fileName);
}

void platformStopMusic() {
  // The demo is ending: the closing lines follow on stdout.
  endProgressLine();
}
