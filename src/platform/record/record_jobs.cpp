// --jobs N: one recording spread over N processes on this machine. The range
// is split at frame boundaries into N stretches (record_choice.h); each child
// is the recorder itself, forked before any OpenGL exists, recording one
// stretch exactly as `--stretch K/N` does (seeking to it, warm-up included).
// The software renderer's threads are shared out so that together they match
// the cores. The parent shows one progress line from the frame counts the
// children leave in a shared page, ends every child when one fails or on
// Ctrl-C (removing what they left half done), and joins the video parts.
#include "platform/record/record.h"
#include "shell/shell.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
struct JobRecord {
  pid_t pid = -1;
  int errFd = -1;              // the child's stderr, read by the parent
  std::string messages;        // what it said there
  FrameRange stretch;
  std::string part;            // its video part (videos only)
  bool running = false;
  int status = 0;              // as waitpid gives it
};

volatile sig_atomic_t Interrupted = 0;
void noteInterrupt(int signal) { Interrupted = signal; }

int usableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? int(online) : 1;
}

std::string partName(const RecordSettings& s, int k) {
  return s.output + ".part-" + std::to_string(k) + "-of-" + std::to_string(s.jobs) + ".mp4";
}

// The last thing a child said, without the program's name: why it failed.
std::string lastLine(const std::string& text) {
  size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t start = text.rfind('\n', end);
  const size_t from = start == std::string::npos ? 0 : start + 1;
  std::string line = text.substr(from, end - from + 1);
  const std::string name = "zept_record: ";
  if (line.compare(0, name.size(), name) == 0) line = line.substr(name.size());
  return line;
}

std::string describeEnd(const JobRecord& job) {
  const std::string said = lastLine(job.messages);
  if (WIFSIGNALED(job.status)) {
    const std::string killed = std::string("ended by signal ") + strsignal(WTERMSIG(job.status));
    return said.empty() ? killed : said + " (" + killed + ")";
  }
  return said.empty() ? "ended with status " + std::to_string(WEXITSTATUS(job.status)) : said;
}

bool failedEnd(int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }

// Pictures a stopped child may have left half written.
void removeUnfinishedPictures(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const std::string ending = ".writing";
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
      unlink((folder + "/" + name).c_str());
  }
  closedir(dir);
}

// The child: this process becomes stretch k's recorder and never returns.
[[noreturn]] void runStretch(const RecordSettings& s, int k, const JobRecord& job, int errFd, int threads,
                             volatile uint64_t* framesDone) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);   // a parent killed outright takes its children along
  dup2(errFd, STDERR_FILENO);
  close(errFd);
  // One transcript: the last stretch's, which ends as a single run's does.
  if (k != s.jobs) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
  }
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  // Mesa's llvmpipe reads its thread count when the context is made.
  setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
  // `s` may be Recording itself: the stretch's settings are made apart first.
  RecordSettings mine = s;
  mine.jobs = 1;
  mine.stretch = k;
  mine.stretchCount = s.jobs;
  if (s.mode == RecordVideo) mine.output = job.part;
  Recording = mine;
  JobFramesDone = framesDone;
  std::string error;
  if (!prepareOutputs(Recording, error)) {
    fprintf(stderr, "zept_record: %s\n", error.c_str());
    _exit(1);
  }
  char name[] = "zept_record";
  char* plain[] = {name, nullptr};
  exit(runProgram(1, plain));
}

// What the parent checks before any child starts, as a single run does.
bool prepareJobs(const RecordSettings& s, std::string& error) {
  if (s.mode == RecordVideo) {
    if (!findOnPath("ffmpeg") || !findOnPath("ffprobe")) {
      error = "ffmpeg is not on the PATH; install Debian's ffmpeg package, or give a folder to receive PNG stills";
      return false;
    }
    const int probe = open(s.output.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (probe < 0 && errno != EEXIST) {
      error = "cannot write " + s.output + ": " + strerror(errno);
      return false;
    }
    if (probe >= 0) {
      close(probe);
      unlink(s.output.c_str());
    }
    return true;
  }
  return prepareFolder(s.output, error);
}
}  // namespace

int recordWithJobs(const RecordSettings& s, const JoinSound& sound) {
  std::string error;
  if (!prepareJobs(s, error)) {
    fprintf(stderr, "zept_record: %s\n", error.c_str());
    return 1;
  }
  const int n = s.jobs;
  const FrameRange asked = askedRange(s);
  const char* given = getenv("LP_NUM_THREADS");
  const int threadsInAll = given && atoi(given) > 0 ? atoi(given) : usableCores();

  auto* page = static_cast<volatile uint64_t*>(
      mmap(nullptr, sizeof(uint64_t) * size_t(n), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (page == MAP_FAILED) {
    fprintf(stderr, "zept_record: no shared page for the jobs' progress: %s\n", strerror(errno));
    return 1;
  }
  struct sigaction note = {};
  note.sa_handler = noteInterrupt;   // no SA_RESTART: poll returns at once
  sigaction(SIGINT, &note, nullptr);
  sigaction(SIGTERM, &note, nullptr);

  std::vector<JobRecord> jobs(static_cast<size_t>(n));
  fflush(nullptr);
  for (int k = 1; k <= n; ++k) {
    JobRecord& job = jobs[size_t(k - 1)];
    job.stretch = stretchOf(asked, k, n);
    if (s.mode == RecordVideo) job.part = partName(s, k);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      fprintf(stderr, "zept_record: no pipe for job %d: %s\n", k, strerror(errno));
      Interrupted = SIGTERM;
      break;
    }
    page[k - 1] = 0;
    job.pid = fork();
    if (job.pid == 0) runStretch(s, k, job, ends[1], rendererThreadsFor(k, n, threadsInAll), &page[k - 1]);
    close(ends[1]);
    if (job.pid < 0) {
      close(ends[0]);
      fprintf(stderr, "zept_record: cannot start job %d: %s\n", k, strerror(errno));
      Interrupted = SIGTERM;
      break;
    }
    job.errFd = ends[0];
    fcntl(job.errFd, F_SETFL, fcntl(job.errFd, F_GETFL) | O_NONBLOCK);
    job.running = true;
  }

  // Watch: the children's messages, their ends, the progress of the whole.
  ProgressLineRecord line;
  const double start = wallSeconds();
  int failed = 0;                    // the first stretch that failed
  bool stopping = false;
  for (;;) {
    std::vector<pollfd> fds;
    for (const JobRecord& job : jobs)
      if (job.errFd >= 0) fds.push_back({job.errFd, POLLIN, 0});
    bool anyRunning = false;
    for (const JobRecord& job : jobs) anyRunning = anyRunning || job.running;
    if (!anyRunning && fds.empty()) break;
    if (!fds.empty()) poll(fds.data(), nfds_t(fds.size()), 250);
    else usleep(50000);
    for (JobRecord& job : jobs) {
      if (job.errFd < 0) continue;
      char buffer[4096];
      const ssize_t got = read(job.errFd, buffer, sizeof buffer);
      if (got > 0) job.messages.append(buffer, size_t(got));
      else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(job.errFd);
        job.errFd = -1;
      }
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
      JobRecord& job = jobs[i];
      if (!job.running) continue;
      int status = 0;
      if (waitpid(job.pid, &status, WNOHANG) != job.pid) continue;
      job.running = false;
      job.status = status;
      if (failedEnd(status) && !stopping && !Interrupted) failed = int(i) + 1;
    }
    if ((failed || Interrupted) && !stopping) {
      stopping = true;
      for (JobRecord& job : jobs)
        if (job.running) kill(job.pid, SIGTERM);
    }
    if (!stopping && (wallSeconds() - line.lastWall >= 0.25 || !anyRunning)) {
      uint64_t done = 0;
      for (size_t i = 0; i < jobs.size(); ++i) {
        const FrameRange& r = jobs[i].stretch;
        uint64_t at = page[i];
        if (at > r.end && !r.open) at = r.end;
        done += at > r.first ? at - r.first : 0;
      }
      const double elapsed = wallSeconds() - start;
      const double rate = elapsed > 0 ? double(done) / elapsed : 0;
      const double left = rate > 0 && asked.count() > done ? double(asked.count() - done) / rate : 0;
      writeProgressLine(line, frameSeconds(asked.first + done), frameSeconds(asked.end), rate, left, !anyRunning);
    }
  }
  munmap(const_cast<uint64_t*>(page), sizeof(uint64_t) * size_t(n));
  finishProgressLine(line);

  auto cleanUp = [&] {
    for (const JobRecord& job : jobs)
      if (!job.part.empty()) {
        unlink(job.part.c_str());
        unlink((job.part + ".partial.mp4").c_str());
      }
    if (s.mode != RecordVideo) removeUnfinishedPictures(s.output);
  };
  if (failed) {
    const JobRecord& job = jobs[size_t(failed - 1)];
    cleanUp();
    char range[160];
    snprintf(range, sizeof range, "frames %llu to %llu, %.3f to %.3f s",
             static_cast<unsigned long long>(job.stretch.first), static_cast<unsigned long long>(job.stretch.end),
             frameSeconds(job.stretch.first), frameSeconds(job.stretch.end));
    fprintf(stderr, "zept_record: stretch %d of %d (%s%s) failed: %s; every job stopped\n", failed, n, range,
            job.stretch.open ? " or the demo's end" : "", describeEnd(job).c_str());
    return 1;
  }
  if (Interrupted) {
    cleanUp();
    fprintf(stderr, "zept_record: interrupted (%s); every job stopped, unfinished files removed\n",
            strsignal(Interrupted));
    return 128 + Interrupted;
  }
  // What the children said without failing (a silent track, say), once each.
  for (size_t i = 0; i < jobs.size(); ++i)
    if (!jobs[i].messages.empty())
      fprintf(stderr, "zept_record: stretch %zu of %d said:\n%s", i + 1, n, jobs[i].messages.c_str());
  if (s.mode == RecordVideo) {
    std::vector<std::string> parts;
    for (const JobRecord& job : jobs) parts.push_back(job.part);
    const bool joined = joinParts(parts, s.output, sound, error);
    cleanUp();
    if (!joined) {
      fprintf(stderr, "zept_record: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
