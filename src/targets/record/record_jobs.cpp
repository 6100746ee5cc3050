// --jobs N: one recording spread over N processes on this machine. The range
// is split at frame boundaries into N stretches (record_choice.h); each child
// is this program started again as `--stretch K/N` with the same options, so a
// stretch has one code path whether a parent, a script or a person starts it.
// The software renderer's threads are shared out (LP_NUM_THREADS) so that
// together they match the cores. The parent shows one progress line from the
// frame counts the children leave in a shared page, ends every child when one
// fails or on a stop signal (each removes what it left half done), and joins
// the video parts. A parent that dies takes its children with it.
#include "targets/record/record.h"
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The environment entry that tells a child which descriptor holds the
// parent's page of frame counts (one 64-bit count per stretch).
const char* const ProgressPageVariable = "ZEPT_RECORD_PROGRESS_FD";

struct JobRecord {
  pid_t pid = -1;
  int errFd = -1;              // the child's stderr, read by the parent
  std::string messages;        // what it said there
  FrameRange stretch;
  std::string part;            // its video part (videos only)
  bool running = false;
  int status = 0;              // as waitpid gives it
};

bool JobOfParent = false;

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

// The child, between fork and exec: it dies with the parent (checked after
// asking, so a parent gone in between is seen), writes its messages into the
// parent's pipe and, but for the last stretch, keeps its transcript to itself.
[[noreturn]] void startStretch(const char* program, const std::vector<std::string>& words, pid_t parent, int k, int n,
                               int errFd, int pageFd, int threads, const sigset_t* mask) {
  // The stop signals were held across the fork: a stop meant for this child
  // now ends it at once, as it would the program it becomes, instead of
  // setting a flag of the parent's handler that exec wipes.
  defaultStopSignals();
  pthread_sigmask(SIG_SETMASK, mask, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(1);
  dup2(errFd, STDERR_FILENO);
  if (k != n) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, STDOUT_FILENO);
  }
  // Mesa's llvmpipe reads its thread count when the context is made.
  setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
  setenv(ProgressPageVariable, std::to_string(pageFd).c_str(), 1);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("zept_record"));
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execv(program, argv.data());
  fprintf(stderr, "zept_record: cannot start %s again: %s\n", program, strerror(errno));
  _exit(1);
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

bool attachToJobsParent() {
  const char* given = getenv(ProgressPageVariable);
  if (!given) return false;
  JobOfParent = true;
  char* end = nullptr;
  const long fd = strtol(given, &end, 10);
  struct stat info;
  const size_t bytes = sizeof(uint64_t) * size_t(Recording.stretchCount);
  // Only a page with an entry for every stretch is used; without one the
  // child still records, and the parent's line stands still.
  if (*given && !*end && fd > 2 && fd < INT_MAX && Recording.stretch > 0 && fstat(int(fd), &info) == 0 &&
      size_t(info.st_size) >= bytes) {
    void* page = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, int(fd), 0);
    if (page != MAP_FAILED) JobFramesDone = static_cast<volatile uint64_t*>(page) + (Recording.stretch - 1);
    close(int(fd));
  }
  // The encoder and the tools this child starts need neither.
  unsetenv(ProgressPageVariable);
  return true;
}

bool isJobOfParent() { return JobOfParent; }

int recordWithJobs(const RecordSettings& s, const JoinSound& sound, int argc, char** argv) {
  std::string error;
  if (!prepareJobs(s, error)) {
    fprintf(stderr, "zept_record: %s\n", error.c_str());
    return 1;
  }
  const int n = s.jobs;
  const FrameRange asked = askedRange(s);
  const char* given = getenv("LP_NUM_THREADS");
  const int threadsInAll = given && atoi(given) > 0 ? atoi(given) : usableCores();
  char program[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) {
    fprintf(stderr, "zept_record: cannot find this program to start its jobs: %s\n", strerror(errno));
    return 1;
  }
  program[length] = '\0';

  // The children's frame counts: a page every child maps through a
  // descriptor it inherits (the only one it gets open past exec).
  const size_t bytes = sizeof(uint64_t) * size_t(n);
  const int pageFd = memfd_create("zept_record_progress", 0);
  void* mapped = pageFd >= 0 && ftruncate(pageFd, off_t(bytes)) == 0
                     ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, pageFd, 0)
                     : MAP_FAILED;
  if (mapped == MAP_FAILED) {
    fprintf(stderr, "zept_record: no shared page for the jobs' progress: %s\n", strerror(errno));
    return 1;
  }
  auto* page = static_cast<volatile uint64_t*>(mapped);

  std::vector<JobRecord> jobs(static_cast<size_t>(n));
  fflush(nullptr);
  const pid_t parent = getpid();
  for (int k = 1; k <= n && !StopSignal; ++k) {
    JobRecord& job = jobs[size_t(k - 1)];
    job.stretch = stretchOf(asked, k, n);
    if (s.mode == RecordVideo) job.part = partName(s, k);
    const std::vector<std::string> words =
        stretchCommandLine(argc, argv, k, n, s.mode == RecordVideo ? job.part : s.output);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      fprintf(stderr, "zept_record: no pipe for job %d: %s\n", k, strerror(errno));
      StopSignal = SIGTERM;
      break;
    }
    page[k - 1] = 0;
    sigset_t previous;
    holdStopSignals(true, &previous);
    job.pid = fork();
    if (job.pid == 0)
      startStretch(program, words, parent, k, n, ends[1], pageFd, rendererThreadsFor(k, n, threadsInAll), &previous);
    holdStopSignals(false, &previous);
    close(ends[1]);
    if (job.pid < 0) {
      close(ends[0]);
      fprintf(stderr, "zept_record: cannot start job %d: %s\n", k, strerror(errno));
      StopSignal = SIGTERM;
      break;
    }
    job.errFd = ends[0];
    fcntl(job.errFd, F_SETFL, fcntl(job.errFd, F_GETFL) | O_NONBLOCK);
    job.running = true;
  }
  close(pageFd);

  // Watch: the children's messages, their ends, the progress of the whole.
  ProgressLineRecord line;
  double recordingStart = -1;        // when the first recorded frame was seen begun
  std::vector<FrameRange> stretches;
  for (const JobRecord& job : jobs) stretches.push_back(job.stretch);
  std::vector<uint64_t> composed(jobs.size(), 0);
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
      if (failedEnd(status) && !stopping && !StopSignal) failed = int(i) + 1;
    }
    if ((failed || StopSignal) && !stopping) {
      stopping = true;
      for (JobRecord& job : jobs)
        if (job.running) kill(job.pid, SIGTERM);
    }
    if (!stopping && (wallSeconds() - line.lastWall >= 0.25 || !anyRunning)) {
      for (size_t i = 0; i < jobs.size(); ++i) composed[i] = page[i];
      // The rate counts from the moment a stretch was first seen recording.
      if (recordingStart < 0 && !jobsProgressFigures(asked, stretches, composed, s.fps, 0).reaching)
        recordingStart = wallSeconds();
      const double wall = recordingStart < 0 ? 0 : wallSeconds() - recordingStart;
      writeProgressLine(line, jobsProgressFigures(asked, stretches, composed, s.fps, wall), !anyRunning);
    }
  }
  munmap(mapped, bytes);
  finishProgressLine(line);

  auto cleanUp = [&] {
    for (const JobRecord& job : jobs)
      if (!job.part.empty()) {
        unlink(job.part.c_str());
        unlink((job.part + ".partial.mp4").c_str());
      }
    if (s.mode != RecordVideo) removeUnfinishedPictures(s.output);
  };
  if (StopSignal) {
    cleanUp();
    return 128 + StopSignal;
  }
  if (failed) {
    const JobRecord& job = jobs[size_t(failed - 1)];
    cleanUp();
    char range[160];
    snprintf(range, sizeof range, "frames %llu to %llu, %.3f to %.3f s",
             static_cast<unsigned long long>(job.stretch.first), static_cast<unsigned long long>(job.stretch.end),
             frameSeconds(job.stretch.first), frameSeconds(job.stretch.end));
    fprintf(stderr, "zept_record: stretch %d of %d (%s) failed: %s; every job stopped\n", failed, n, range,
            describeEnd(job).c_str());
    return 1;
  }
  // What the children said without failing (a silent track, say), once each.
  for (size_t i = 0; i < jobs.size(); ++i)
    if (!jobs[i].messages.empty())
      fprintf(stderr, "zept_record: stretch %zu of %d said:\n%s", i + 1, n, jobs[i].messages.c_str());
  if (s.mode == RecordVideo) {
    std::vector<std::string> parts;
    for (const JobRecord& job : jobs) parts.push_back(job.part);
    const bool joined = joinParts(parts, s.output, sound, error);
    // Joined, the parts have served; stopped, nothing is left behind; a join
    // that failed keeps them, finished work, for a join once that is mended.
    if (joined || StopSignal) cleanUp();
    if (joined) return 0;
    if (StopSignal) return 128 + StopSignal;
    fprintf(stderr, "zept_record: %s; the stretches' parts are kept: %s joins them once that is mended\n",
            error.c_str(), joinCommand(parts, s.output).c_str());
    return 1;
  }
  return 0;
}
