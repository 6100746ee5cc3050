// The one way out of every run of the recorder: the demo's end, --to, a
// failure and a signal all end in endRecording, which finishes the outputs
// (or abandons them), releases the headless context, flushes and leaves with
// _exit. The C library's exit is never used: its handlers would run in the
// reverse order of registration, the driver's (registered when the context
// opens) first, while the context is current and the renderer's threads run.
#include "targets/record/record.h"
#include "targets/headless/headless_context.h"
#include "platform/platform.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

volatile sig_atomic_t StopSignal = 0;

namespace {
pid_t MainThread = 0;
// The self-pipe: a stop writes a byte that is never read, so the read end
// stays readable from the signal on, and a wait that polls it cannot miss a
// stop that came just before it began (EINTR alone only tells of a signal
// that lands during the call).
int StopPipe[2] = {-1, -1};
bool OutputComplete = false;

// Only notes the signal: the main thread ends the run at its next check. A
// driver thread that takes the signal passes it on to the main thread, so
// that a wait or a write there returns at once (EINTR) instead of at its end.
void noteStop(int signal) {
  const int saved = errno;
  StopSignal = signal;
  if (StopPipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(StopPipe[1], &byte, 1);
  }
  if (pid_t(syscall(SYS_gettid)) != MainThread) syscall(SYS_tgkill, getpid(), MainThread, signal);
  errno = saved;
}

const int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};
}  // namespace

void installStopHandlers() {
  MainThread = pid_t(syscall(SYS_gettid));
  signal(SIGPIPE, SIG_IGN);  // a dead ffmpeg shows as a failed write, with a message
  if (pipe2(StopPipe, O_CLOEXEC | O_NONBLOCK) != 0) StopPipe[0] = StopPipe[1] = -1;
  struct sigaction stop = {};
  stop.sa_handler = noteStop;  // no SA_RESTART: a blocked wait or write returns with EINTR
  sigemptyset(&stop.sa_mask);
  for (int signal : StopSignals) sigaction(signal, &stop, nullptr);
}

int stopWaitFd() { return StopPipe[0]; }

void holdStopSignals(bool hold, sigset_t* previous) {
  if (hold) {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : StopSignals) sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, previous);
  } else {
    pthread_sigmask(SIG_SETMASK, previous, nullptr);
  }
}

void defaultStopSignals() {
  for (int signal : StopSignals) ::signal(signal, SIG_DFL);
}

void markOutputComplete() { OutputComplete = true; }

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
  if (StopSignal && !OutputComplete) status = 128 + StopSignal;
  std::string problem;
  if (status == 0 && !OutputComplete) problem = finishOutputs();
  // A signal may come while the outputs are being finished (a long join):
  // before OUTPUT took its name the run is stopped and cleaned up; after,
  // OUTPUT is whole and stays, and the run ended well.
  const bool stopped = StopSignal && !OutputComplete;
  if (stopped) status = 128 + StopSignal;
  else if (!problem.empty()) status = 1;
  if (status != 0) abandonOutputs();
  endProgressLine();
  if (stopped) {
    if (!isJobOfParent())
      fprintf(stderr, "zept_record: interrupted (%s); unfinished files removed\n", strsignal(StopSignal));
  } else if (!problem.empty()) {
    fprintf(stderr, "zept_record: %s\n", problem.c_str());
  } else if (StopSignal && !isJobOfParent()) {
    fprintf(stderr, "zept_record: %s came after %s was finished; it is complete\n", strsignal(StopSignal),
            Recording.output.c_str());
  }
  headlessContextRelease();
  fflush(nullptr);
  _exit(status);
}

// The engine's own ends (the demo's shutdown, a failed reservation) come here too.
void platformExit(int status) { endRecording(status); }
