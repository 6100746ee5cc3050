// zept_record's entry: reads its own options, checks that the output can be
// written (and ffmpeg found) before anything is drawn, then runs the program's
// usual entry sequence, which ends the process when the demo is over.
#include "platform/record/record.h"
#include "shell/shell.h"
#include <cstdio>

int main(int argc, char** argv) {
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
  if (!prepareOutputs(Recording, error)) {
    fprintf(stderr, "zept_record: %s\n", error.c_str());
    return 1;
  }
  // The engine sees a command line without the recorder's options.
  char* plain[] = {argv[0], nullptr};
  return runProgram(1, plain);
}
