// The one way out of every run of the recorder: the demo's end, --to, a
// failure and a signal all end in endRecording, which finishes the outputs
// (or abandons them), releases the headless context, flushes and leaves with
// _exit. The C library's exit is never used: its handlers would run in the
// reverse order of registration, the driver's (registered when the context
// opens) first, while the context is current and the renderer's threads run.
#include "targets/record/record.h"
#include "targets/headless/headless_context.h"
#include "platform/platform.h"
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

volatile sig_atomic_t StopSignal = 0;

namespace {
pid_t MainThread = 0;

// Only notes the signal: the main thread ends the run at its next check. A
// driver thread that takes the signal passes it on to the main thread, so
// that a wait or a write there returns at once (EINTR) instead of at its end.
void noteStop(int signal) {
  StopSignal = signal;
  if (pid_t(syscall(SYS_gettid)) != MainThread) syscall(SYS_tgkill, getpid(), MainThread, signal);
}
}  // namespace

void installStopHandlers() {
  MainThread = pid_t(syscall(SYS_gettid));
  signal(SIGPIPE, SIG_IGN);  // a dead ffmpeg shows as a failed write, with a message
  struct sigaction stop = {};
  stop.sa_handler = noteStop;  // no SA_RESTART: a blocked wait or write returns with EINTR
  sigemptyset(&stop.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &stop, nullptr);
}

void stopIfAsked() {
  if (StopSignal) endRecording(128 + StopSignal);
}

void failRecording(const std::string& message) {
  endProgressLine();
  fprintf(stderr, "zept_record: %s\n", message.c_str());
  endRecording(1);
}

void endRecording(int status) {
  static bool ending = false;
  if (ending) {
    // A failure while finishing (a write of the last step): what is still
    // open is abandoned and the run fails.
    abandonOutputs();
    fflush(nullptr);
    _exit(status != 0 ? status : 1);
  }
  ending = true;
  if (StopSignal) status = 128 + StopSignal;
  std::string problem;
  if (status == 0) problem = finishOutputs();
  // A signal may come while the outputs are being finished (a long join).
  if (StopSignal) status = 128 + StopSignal;
  else if (!problem.empty()) status = 1;
  if (status != 0) abandonOutputs();
  endProgressLine();
  if (StopSignal) {
    if (!isJobOfParent())
      fprintf(stderr, "zept_record: interrupted (%s); unfinished files removed\n", strsignal(StopSignal));
  } else if (!problem.empty()) {
    fprintf(stderr, "zept_record: %s\n", problem.c_str());
  }
  headlessContextRelease();
  fflush(nullptr);
  _exit(status);
}

// The engine's own ends (the demo's shutdown, a failed reservation) come here too.
void platformExit(int status) { endRecording(status); }
