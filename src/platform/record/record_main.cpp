// zept_record's entry: reads its own options, checks that the output can be
// written (and ffmpeg found) before anything is drawn, then runs the program's
// usual entry sequence, which ends the process when the demo is over. --join
// only joins parts; --jobs hands the range to child processes (record_jobs.cpp).
#include "platform/record/record.h"
#include "demo/demo.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include <climits>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  // The show's timing, from its script: it splits a range without --to and
  // places the sound of joined parts.
  Recording.loadingFrames = loadingFrameCount();
  Recording.timelineSeconds = timelineLength();
  std::string error;
  const int parsed = parseRecordOptions(argc, argv, Recording, error);
  if (parsed == 1) {
    fputs(RecordUsage, stdout);
    return 0;
  }
  if (parsed < 0) {
    // One line, status 2, and nothing written: a malformed line is the caller's mistake.
    fprintf(stderr, "zept_record: %s (see zept_record --help)\n", error.c_str());
    return 2;
  }
  if (Recording.printScenes) {
    printf("loading %d\n", loadingFrameCount());
    for (int scene = 1; scene <= sceneCount(); ++scene)
      printf("scene %d %.6g %.6g\n", scene, sceneStart(scene), sceneLength(scene));
    return 0;
  }

  // Joined parts and --jobs lay the sound track under the whole; the program
  // starts it when loading ends, at this frame of the virtual clock.
  JoinSound sound;
  sound.known = true;
  sound.musicStartFrame = uint64_t(Recording.loadingFrames);
  const std::string relative = std::string("../DATA/aud/") + platformSoundTrack();
  char resolved[PATH_MAX];
  sound.track = realpath(relative.c_str(), resolved) ? resolved : relative;
  if (Recording.mode == RecordJoin) {
    if (!joinParts(Recording.parts, Recording.output, sound, error)) {
      fprintf(stderr, "zept_record: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (Recording.jobs > 1) return recordWithJobs(Recording, sound);

  if (!prepareOutputs(Recording, error)) {
    fprintf(stderr, "zept_record: %s\n", error.c_str());
    return 1;
  }
  // The engine sees a command line without the recorder's options.
  char* plain[] = {argv[0], nullptr};
  return runProgram(1, plain);
}
