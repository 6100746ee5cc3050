// zept_record's entry: reads its own options, checks that the output can be
// written (and ffmpeg found) before anything is drawn, then runs the program's
// usual entry sequence, which ends the run when the demo is over. --join
// only joins parts; --jobs hands the range to child processes (record_jobs.cpp).
// Every way out goes through endRecording (record_exit.cpp).
#include "targets/record/record.h"
#include "demo/demo.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include <cstdio>
#include <cstdlib>

RecordSettings Recording;

int main(int argc, char** argv) {
  installStopHandlers();
  // The show's timing, from its scripts: the music starts after the loading
  // frames, and the show's frames at the chosen rate say where it ends.
  Recording.loadingFrames = loadingFrameCount();
  std::string error;
  const OptionsRead line = parseRecordOptions(argc, argv, Recording, recordedShowFrames, error);
  if (line == OptionsRead::Help) {
    fputs(recordUsage().c_str(), stdout);
    endRecording(0);
  }
  if (line == OptionsRead::Refused) {
    // One line, status 2, and nothing written: a malformed line is the caller's mistake.
    fprintf(stderr, "zept_record: %s (see zept_record --help)\n", error.c_str());
    endRecording(2);
  }
  if (Recording.printScenes) {
    printf("loading %d\n", loadingFrameCount());
    // The loading frames pass at the rate of the show's clock, which a
    // stepped rate runs finer.
    const int steps = recordingStepsPerFrame(Recording.fps);
    if (steps > 1) printf("steps %d\n", steps);
    for (int scene = 1; scene <= sceneCount(); ++scene)
      printf("scene %d %.6g %.6g\n", scene, sceneStart(scene), sceneLength(scene));
    endRecording(0);
  }
  const bool job = attachToJobsParent();
  if (toPastShowEnd(Recording) && !job)
    fprintf(stderr, "zept_record: --to %g lies past the demo's end; the recording ends there, at %.3f s\n",
            Recording.to, frameSeconds(Recording.showFrames));
  // A rate the recorder steps finer says so once (the --jobs parent for its children).
  const std::string stepping = steppingNote(Recording.fps);
  if (!stepping.empty() && !job && Recording.mode != RecordJoin) fprintf(stderr, "zept_record: %s\n", stepping.c_str());

  // Joined parts and --jobs lay the sound track under the whole; the program
  // starts it when loading ends, at this step of the virtual clock.
  JoinSound sound;
  sound.known = true;
  sound.musicStartStep = uint64_t(Recording.loadingFrames);
  sound.track = soundTrackPath(platformSoundTrack());
  if (Recording.mode == RecordJoin) {
    if (!joinParts(Recording.parts, Recording.output, sound, error)) {
      if (!StopSignal) fprintf(stderr, "zept_record: %s\n", error.c_str());
      endRecording(1);
    }
    endRecording(0);
  }
  if (Recording.jobs > 1) endRecording(recordWithJobs(Recording, sound, argc, argv));

  if (!prepareOutputs(Recording, error)) {
    fprintf(stderr, "zept_record: %s\n", error.c_str());
    endRecording(1);
  }
  // The engine sees a command line without the recorder's options.
  char* plain[] = {argv[0], nullptr};
  runProgram(1, plain);
  // The demo ends the run itself; reaching this line means it did not.
  failRecording("the demo returned without ending");
}
