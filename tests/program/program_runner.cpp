/*
 * Shared machinery for the program tests: staged paths, fresh run folders, starting a program in
 * its own process group with its output captured and a timeout, a thread that sends keys or takes
 * screenshots once the program's window shows, and cached decisions on which builds can run here.
 * runAndWait forks and executes, then polls the child every 50 ms while the key thread runs beside
 * it; setting `ended` stops that thread. probe32BitExecution runs once per process, and its
 * verdict feeds windowsChoice, linux32Choice, whyItCannotRunHere and OnVirtualDisplay::startFor.
 */
#include "program_runner.h"
#include "fixtures.h"
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string stageDir() { return ZEPT_STAGE_DIR; }
std::string sourceDir() { return ZEPT_SOURCE_DIR; }

// The root holds bin/ beside DATA/ (and INFO/ on request), so a program started in bin/ reaches
// "../DATA"; the program is copied into bin/ under its own file name.
RunFolder makeRunFolder(const char* tag, const std::string& program, bool withInfo) {
  RunFolder folder{makeTempDir(tag)};
  fs::create_directories(folder.bin());
  fs::create_directories(folder.root + "/DATA");
  if (withInfo) fs::create_directories(folder.root + "/INFO");
  fs::copy_file(program, folder.bin() + "/" + fs::path(program).filename().string());
  return folder;
}

namespace {
// The child's writes move the file offset it shares with this descriptor through dup2, so reading
// starts again from offset 0; it stops at end of file or on a read error.
std::string slurp(int fd) {
  std::string text;
  char buffer[65536];
  lseek(fd, 0, SEEK_SET);
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  return text;
}

// The name is unlinked at once, so the file lives only as long as its descriptors; the child
// reaches it through dup2. The result is -1 if mkstemp fails.
int tempFile() {
  char name[] = "/tmp/zept_run_XXXXXX";
  int fd = mkstemp(name);
  unlink(name);
  return fd;
}

// Sends the keys to the program's window once it exists; returns when the
// last was sent, as seconds since `start`.
double sendKeysWhenWindowShows(int displayNumber, std::vector<KeyPress> keys, double timeoutSeconds,
                               Clock::time_point start, const std::atomic<bool>& ended) {
  // The window is searched for by its name ZEPT every 200 ms; if the timeout runs out with no
  // window, the keys are still sent.
  std::string display = ":" + std::to_string(displayNumber);
  auto until = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (Clock::now() < until && !ended) {
    std::string search = "DISPLAY=" + display + " xdotool search --name ZEPT >/dev/null 2>&1";
    if (system(search.c_str()) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  double sent = -1;
  // A program that ended before its window showed gets no keys: the run is over.
  if (ended) return sent;
  for (const KeyPress& press : keys) {
    std::this_thread::sleep_for(std::chrono::duration<double>(press.delaySeconds));
    // A press without a key is a screenshot of the whole screen, scaled to exactly 128 x 96 (the
    // "!" ignores the aspect ratio) as binary PPM for litShare; its result is not checked.
    if (!press.key) {
      std::string grab = "xwd -display " + display + " -root -silent | convert xwd:- -strip -resize 128x96! ppm:" +
                         press.screenshotPath + " 2>/dev/null";
      if (system(grab.c_str()) != 0) {
      }
      continue;
    }
    // Focus the window first: without a window manager the key goes where focus is.
    std::string command = "DISPLAY=" + display + " xdotool search --name ZEPT windowfocus key " + press.key +
                          " >/dev/null 2>&1";
    // The moment the sending starts: a program can end on the key before
    // xdotool itself has returned.
    sent = std::chrono::duration<double>(Clock::now() - start).count();
    // If the search-and-focus command fails, the key goes to whatever holds focus.
    if (system(command.c_str()) != 0) {
      std::string plain = "DISPLAY=" + display + " xdotool key " + press.key + " >/dev/null 2>&1";
      if (system(plain.c_str()) != 0) {
      }
    }
  }
  // A window that has not taken the keyboard focus yet (wine's full-screen
  // windows, on a busy machine) misses a key: repeat the last one until the
  // program has ended. `sent` keeps the time of the first sending.
  const KeyPress* last = keys.empty() || !keys.back().key ? nullptr : &keys.back();
  // The deadline counts from `start`, close to the one runAndWait uses, so the repeats stop about
  // when the run is killed; between repeats it checks `ended` every 100 ms, so a repeat comes
  // every 3 s.
  auto until2 = start + std::chrono::duration<double>(timeoutSeconds);
  while (last && !ended && Clock::now() < until2) {
    for (int i = 0; i < 30 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (ended) break;
    std::string command = "DISPLAY=" + display + " xdotool search --name ZEPT windowfocus key " + last->key +
                          " >/dev/null 2>&1";
    if (system(command.c_str()) != 0) {
    }
  }
  return sent;
}
}  // namespace

RunResult runAndWait(const RunOptions& options) {
  RunResult result;
  int outFd = tempFile(), errFd = tempFile();
  int inPipe[2];
  // If no pipe can be made, the untouched result is returned and nothing is started.
  if (pipe(inPipe) != 0) return result;
  // The child sees only PATH and HOME from the test process, DISPLAY, then the caller's entries
  // appended after these rather than replacing them, which is why callers needing their own PATH
  // start the program through env.
  std::vector<std::string> environment = {"PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"),
                                          "HOME=" + std::string(getenv("HOME") ? getenv("HOME") : "/tmp")};
  if (options.displayNumber >= 0) environment.push_back("DISPLAY=:" + std::to_string(options.displayNumber));
  for (const std::string& entry : options.environment) environment.push_back(entry);

  pid_t pid = fork();
  if (pid == 0) {
    // A process group of its own lets the timeout's kill(-pid) reach everything the program
    // started (shell, wine, players) as well.
    setpgid(0, 0);
    // Standard input comes from the pipe; the write end is closed here so the program sees end of
    // input once the parent closes its copy.
    dup2(inPipe[0], 0);
    close(inPipe[1]);
    dup2(outFd, 1);
    dup2(errFd, 2);
    // 126 and 127 follow the shell's codes for a folder or program that cannot be used. execve
    // does no PATH search, so argv[0] must be a path.
    if (chdir(options.workingDirectory.c_str()) != 0) _exit(126);
    std::vector<char*> argv, envp;
    for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(inPipe[0]);
  if (!options.standardInput.empty()) {
    if (write(inPipe[1], options.standardInput.data(), options.standardInput.size()) < 0) {
    }
  }
  close(inPipe[1]);

  // Times are measured from here, after standard input was written: exitSeconds and lastKeySeconds
  // share this origin.
  auto start = Clock::now();
  std::atomic<bool> ended{false};
  std::thread keys;
  // The thread writes result.lastKeySeconds, which is read only after the join below.
  if (!options.keys.empty() && options.displayNumber >= 0)
    keys = std::thread([&] {
      result.lastKeySeconds =
          sendKeysWhenWindowShows(options.displayNumber, options.keys, options.timeoutSeconds, start, ended);
    });

  auto until = Clock::now() + std::chrono::duration<double>(options.timeoutSeconds);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      result.exitSeconds = std::chrono::duration<double>(Clock::now() - start).count();
      result.exited = WIFEXITED(status);
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      break;
    }
    // On timeout the whole group is killed and reaped; exitSeconds and signal are left unset,
    // which describeRun reads as the timeout case.
    if (Clock::now() > until) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      result.exited = false;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // `ended` must be set before the join, or the key thread would keep waiting for a window or
  // repeating the last key until its own deadline.
  ended = true;
  if (keys.joinable()) keys.join();
  result.out = slurp(outFd);
  result.err = slurp(errFd);
  close(outFd);
  close(errFd);
  return result;
}

// Unless the run ended normally, a result with no signal and a negative exitSeconds is reported as
// killed at the timeout.
std::string describeRun(const RunResult& result) {
  char line[160];
  if (!result.exited && result.signal == 0 && result.exitSeconds < 0)
    snprintf(line, sizeof line, "killed after the timeout; last key sent at %.1f s", result.lastKeySeconds);
  else
    snprintf(line, sizeof line, "ended at %.1f s with status %d, signal %d; last key sent at %.1f s",
             result.exitSeconds, result.status, result.signal, result.lastKeySeconds);
  // Only the last 2000 bytes of standard error are shown, where the reason for an ending usually
  // stands.
  const size_t keep = 2000;
  const std::string tail = result.err.size() > keep ? result.err.substr(result.err.size() - keep) : result.err;
  return std::string(line) + "\nstandard error:\n" + tail;
}

// For a Windows program the loader comes first and the program becomes its argument; the shared
// prefix and silenced wine debug output go into the environment.
void setProgram(RunOptions& options, const std::string& program, const std::string& loader) {
  if (loader.empty()) {
    options.argv = {program};
    return;
  }
  options.argv = {loader, program};
  options.environment.push_back("WINEPREFIX=" + winePrefix());
  options.environment.push_back("WINEDEBUG=-all");
}

// The prefix is computed once per process; if it has no system.reg yet it is initialized with
// wineboot, and wineserver -w waits until wine has finished writing it.
std::string winePrefix() {
  static std::string prefix;
  if (prefix.empty()) {
    prefix = stageDir() + "/../wineprefix";
    if (!fs::exists(prefix + "/system.reg")) {
      std::string command = "WINEPREFIX=" + prefix + " WINEDEBUG=-all " + wineLoader() +
                            " wineboot -i >/dev/null 2>&1; WINEPREFIX=" + prefix + " wineserver -w";
      if (system(command.c_str()) != 0) {
      }
    }
  }
  return prefix;
}

std::string wineLoader() {
  for (const char* candidate : {"/usr/lib/wine/wine64", "/usr/bin/wine64"})
    if (fs::exists(candidate)) return candidate;
  return "wine";
}

// `probed` is set before any work, so every later call returns the first verdict, a failed one
// included.
const KernelProbe& probe32BitExecution() {
  static KernelProbe probe;
  static bool probed = false;
  if (probed) return probe;
  probed = true;
  // The smallest 32-bit x86 program: an ELF header, one loadable segment and
  // the code of exit(42) through int 0x80. Built by hand so that the probe
  // needs no 32-bit toolchain or library, only the kernel.
  const unsigned char elf[] = {
      0x7f, 'E', 'L', 'F', 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 32-bit, little-endian
      2, 0, 3, 0, 1, 0, 0, 0,                                  // executable, i386, version 1
      0x54, 0x80, 0x04, 0x08,                                  // entry 0x08048054
      52, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                     // program headers at 52, no sections
      52, 0, 32, 0, 1, 0, 0, 0, 0, 0, 0, 0,                    // header sizes, one program header
      1, 0, 0, 0, 0, 0, 0, 0,                                  // PT_LOAD from offset 0
      0x00, 0x80, 0x04, 0x08, 0x00, 0x80, 0x04, 0x08,          // at 0x08048000
      96, 0, 0, 0, 96, 0, 0, 0,                                // 96 bytes in the file and in memory
      5, 0, 0, 0, 0x00, 0x10, 0, 0,                            // readable and executable, page aligned
      0xb8, 1, 0, 0, 0,                                        // mov eax, 1 (exit)
      0xbb, 42, 0, 0, 0,                                       // mov ebx, 42
      0xcd, 0x80};                                             // int 0x80
  static_assert(sizeof elf == 96);
  char path[] = "/tmp/zept_exec32_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, elf, sizeof elf) != ssize_t(sizeof elf)) {
    probe.why = "could not write the probe program";
    if (fd >= 0) close(fd);
    unlink(path);
    return probe;
  }
  fchmod(fd, 0700);
  close(fd);
  pid_t pid = fork();
  if (pid == 0) {
    char* argv[] = {path, nullptr};
    char* envp[] = {nullptr};
    execve(path, argv, envp);
    // 200 and 201 mark an execve that failed, 201 when the kernel refused the format, so they
    // cannot be confused with the probe's own 42.
    _exit(200 + (errno == ENOEXEC ? 1 : 0));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  unlink(path);
  // For example, exit status 201 makes `why` the text of strerror(ENOEXEC), the same text the
  // kernel-agreement test expects for the real 32-bit program.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 42) probe.runs32 = true;
  else if (WIFEXITED(status) && WEXITSTATUS(status) == 201) probe.why = strerror(ENOEXEC);
  else if (WIFEXITED(status) && WEXITSTATUS(status) == 200) probe.why = "the probe program could not be started";
  else probe.why = "the probe program ended with status " + std::to_string(status);
  return probe;
}

namespace {
const char* const Wine32 = "/usr/lib/wine/wine";
}

// An empty folder means not yet decided. bin/ with the 32-bit loader is chosen only if the kernel
// runs 32-bit code and that loader exists; otherwise bin64/ with wineLoader. `runs` is always true
// here; whyItCannotRunHere checks for wine separately.
const ProgramChoice& windowsChoice() {
  static ProgramChoice choice;
  if (!choice.folder.empty()) return choice;
  const KernelProbe& kernel = probe32BitExecution();
  choice.runs = true;
  if (kernel.runs32 && fs::exists(Wine32)) {
    choice.folder = "bin";
    choice.loader = Wine32;
    choice.line = "Windows programs: the 32-bit programs of bin/ under wine, because this kernel executes "
                  "32-bit x86 code";
  } else {
    choice.folder = "bin64";
    choice.loader = wineLoader();
    choice.line = kernel.runs32
                      ? std::string("Windows programs: the 64-bit twins of bin64/ under wine64, because the "
                                    "32-bit wine loader ") + Wine32 + " is not installed"
                      : "Windows programs: the 64-bit twins of bin64/ under wine64, because this kernel cannot "
                        "execute 32-bit x86 code (" + kernel.why + ")";
  }
  return choice;
}

// The folder is always bin32/; only `runs` and the explanation follow the probe.
const ProgramChoice& linux32Choice() {
  static ProgramChoice choice;
  if (!choice.folder.empty()) return choice;
  const KernelProbe& kernel = probe32BitExecution();
  choice.folder = "bin32";
  choice.runs = kernel.runs32;
  choice.line = kernel.runs32 ? "32-bit Linux programs: the programs of bin32/ run, because this kernel executes "
                                "32-bit x86 code"
                              : "32-bit Linux programs: skipped, because this kernel cannot execute 32-bit x86 "
                                "code (" + kernel.why + ")";
  return choice;
}

// %n records how far the header reached, and one more byte skips the single blank before the
// pixels: for "P6 128 96 255\n", consumed is 13, the pixels start at 14, and 128 x 96 = 12288
// pixels need 36864 bytes. One byte per sample is assumed; a bad header or short file gives -1.
double litShare(const std::string& ppmPath, int level) {
  std::string bytes = readFile(ppmPath);
  // Binary PPM: "P6", width, height, maximum value, then the pixels.
  int width = 0, height = 0, maximum = 0, consumed = 0;
  if (sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &consumed) != 3 || width <= 0) return -1;
  size_t start = size_t(consumed) + 1, pixels = size_t(width) * size_t(height);
  if (bytes.size() < start + pixels * 3) return -1;
  size_t lit = 0;
  for (size_t i = 0; i < pixels; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + start + i * 3);
    // A pixel counts as lit when any of its three channels exceeds `level`.
    if (p[0] > level || p[1] > level || p[2] > level) ++lit;
  }
  return double(lit) / double(pixels);
}

bool hostIsAmd() { return readFile("/proc/cpuinfo").find("AuthenticAMD") != std::string::npos; }

// The checks run in order and the first reason wins; an empty string means the program can run
// here.
std::string whyItCannotRunHere(const std::string& name, bool windows, bool bits32) {
  if (windows && !fs::exists(wineLoader())) return "wine64 is not installed";
  if (bits32 && !linux32Choice().runs) return linux32Choice().line;
  if (name == "zept_3dnow.exe" && !hostIsAmd())
    return "the AMD build refuses this machine's processor (its refusal is tested on its own)";
  return "";
}

// Everything from the first dot is dropped: "zept_win.exe" gives "zept_win", and a 32-bit
// "zept_linux" gives "zept_linux_32bit".
std::string programTestName(const std::string& name, bool bits32) {
  return name.substr(0, name.find('.')) + (bits32 ? "_32bit" : "");
}

// The skip happens before any display is started, so a skipped test leaves no Xvfb behind.
void OnVirtualDisplay::startFor(const std::string& program, bool windows, bool bits32) {
  const std::string why = whyItCannotRunHere(program, windows, bits32);
  if (!why.empty()) GTEST_SKIP() << why;
  if (windows) std::printf("%s\n", windowsChoice().line.c_str());
  display = startVirtualDisplay();
  ASSERT_GE(display.number, 0) << "could not start Xvfb";
}
