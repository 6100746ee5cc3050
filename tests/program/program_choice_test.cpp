// Which builds the program tests run, and that each staged folder holds the
// builds it claims: bin/ the 32-bit programs (Windows and native Linux),
// bin32/ the 32-bit x86 Linux programs, bin64/ the 64-bit Windows twins. Each
// test prints the line that says which programs run here and why.
#include "program_runner.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

namespace {
struct Header {
  std::string kind;  // "ELF32", "ELF64", "PE" or "unknown"
  int machine = -1;  // e_machine of an ELF file, Machine of a PE file
};

unsigned readLittle(const std::string& bytes, size_t at, int size) {
  unsigned value = 0;
  for (int i = size - 1; i >= 0; --i) value = value * 256 + static_cast<unsigned char>(bytes[at + size_t(i)]);
  return value;
}

Header headerOf(const std::string& path) {
  std::string bytes = readFile(path);
  Header h{"unknown"};
  if (bytes.size() >= 20 && bytes.compare(0, 4, "\x7f" "ELF") == 0) {
    h.kind = bytes[4] == 1 ? "ELF32" : bytes[4] == 2 ? "ELF64" : "unknown";
    h.machine = int(readLittle(bytes, 18, 2));
  } else if (bytes.size() >= 64 && bytes.compare(0, 2, "MZ") == 0) {
    size_t pe = readLittle(bytes, 0x3c, 4);
    if (pe + 6 <= bytes.size() && bytes.compare(pe, 4, std::string("PE\0\0", 4)) == 0) {
      h.kind = "PE";
      h.machine = int(readLittle(bytes, pe + 4, 2));
    }
  }
  return h;
}

const int ElfI386 = 3, ElfX86_64 = 62, PeI386 = 0x14c, PeAmd64 = 0x8664;
}  // namespace

// The Windows programs the tests start are the build the kernel can run: the
// 32-bit deliverables where it executes 32-bit code, the 64-bit twins otherwise.
TEST(ProgramChoice, WindowsProgramsAreTheBuildThisKernelRuns) {
  const ProgramChoice& choice = windowsChoice();
  std::printf("%s\n", choice.line.c_str());
  ASSERT_FALSE(choice.line.empty());
  const bool real32 = choice.folder == "bin";
  EXPECT_EQ(real32, probe32BitExecution().runs32 && fs::exists("/usr/lib/wine/wine")) << choice.line;
  EXPECT_TRUE(fs::exists(choice.loader)) << choice.loader;
  for (const char* name : {"zept_win.exe", "zept_3dnow.exe"}) {
    SCOPED_TRACE(name);
    Header chosen = headerOf(stageDir() + "/" + choice.folder + "/" + name);
    EXPECT_EQ(chosen.kind, "PE");
    EXPECT_EQ(chosen.machine, real32 ? PeI386 : PeAmd64);
    // Whatever runs here, the deliverables in bin/ are 32-bit and the twins 64-bit.
    EXPECT_EQ(headerOf(stageDir() + "/bin/" + name).machine, PeI386);
    EXPECT_EQ(headerOf(stageDir() + "/bin64/" + name).machine, PeAmd64);
  }
}

// bin32/ holds 32-bit x86 builds of the Linux programs; bin/ keeps the native
// ones as the default.
TEST(ProgramChoice, TheLinuxProgramsAreStagedNativeAndAs32BitX86) {
  std::printf("%s\n", linux32Choice().line.c_str());
  EXPECT_EQ(linux32Choice().folder, "bin32");
  for (const char* name : {"zept_linux", "zept_dual"}) {
    SCOPED_TRACE(name);
    Header native = headerOf(stageDir() + "/bin/" + name);
    EXPECT_EQ(native.kind, "ELF64");
    EXPECT_EQ(native.machine, ElfX86_64);
    Header bits32 = headerOf(stageDir() + "/bin32/" + name);
    EXPECT_EQ(bits32.kind, "ELF32");
    EXPECT_EQ(bits32.machine, ElfI386);
  }
  // The 32-bit programs find the player front end beside them, as the native ones do.
  EXPECT_TRUE(fs::exists(stageDir() + "/bin32/xmms"));
}

// The probe's verdict holds for the real 32-bit program: where the probe ran,
// zept_linux from bin32/ starts (and, with no display, ends with its line about
// that); where it did not, the kernel refuses the program with the same reason.
TEST(ProgramChoice, TheKernelProbeAgreesWithThe32BitProgram) {
  const KernelProbe& kernel = probe32BitExecution();
  std::printf("%s\n", linux32Choice().line.c_str());
  std::string program = stageDir() + "/bin32/zept_linux";
  ASSERT_TRUE(fs::exists(program));
  char* argv[] = {program.data(), nullptr};
  char* envp[] = {nullptr};
  pid_t pid = -1;
  int failed = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp);
  int status = 0;
  if (failed == 0) waitpid(pid, &status, 0);
  if (kernel.runs32) {
    EXPECT_EQ(failed, 0) << strerror(failed);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  } else {
    EXPECT_EQ(failed, ENOEXEC) << (failed ? strerror(failed) : "the program started");
    EXPECT_EQ(kernel.why, strerror(ENOEXEC));
  }
}

// The displays the tests start: three started at the same moment (from
// threads, as tests running side by side do) get numbers of their own, each
// answers as soon as it is named (xdpyinfo connects to it) on its local
// socket and on no TCP port, and a stopped one answers no more.
TEST(VirtualDisplays, ThreeStartedAtOnceAreApartAndAnswer) {
  VirtualDisplay displays[3];
  std::thread starters[3];
  for (int i = 0; i < 3; ++i) starters[i] = std::thread([&displays, i] { displays[i] = startVirtualDisplay(); });
  for (std::thread& starter : starters) starter.join();
  auto answers = [](const std::string& name) {
    return std::system(("xdpyinfo -display " + name + " >/dev/null 2>&1").c_str()) == 0;
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("display " + std::to_string(i));
    ASSERT_GE(displays[i].number, 0);
    for (int j = 0; j < i; ++j) EXPECT_NE(displays[i].number, displays[j].number);
    const std::string number = std::to_string(displays[i].number);
    EXPECT_TRUE(answers(":" + number)) << "display :" << number << " does not answer";
    EXPECT_FALSE(answers("127.0.0.1:" + number)) << "display :" << number << " answers over TCP";
  }
  const int gone = displays[0].number;
  stopVirtualDisplay(displays[0]);
  EXPECT_EQ(displays[0].number, -1);
  EXPECT_FALSE(answers(":" + std::to_string(gone))) << "a stopped display still answers";
  stopVirtualDisplay(displays[1]);
  stopVirtualDisplay(displays[2]);
}

// Clients that come and go (the tests' xdotool polls for a window) must not
// make the display refuse the next one: a server that starts over whenever its
// last client leaves refused about one connection in five this way.
TEST(VirtualDisplays, ClientsComingAndGoingDoNotShutOutTheNext) {
  VirtualDisplay display = startVirtualDisplay();
  ASSERT_GE(display.number, 0);
  const std::string query = "xdpyinfo -display :" + std::to_string(display.number) + " >/dev/null 2>&1";
  std::atomic<bool> done{false};
  std::thread poller([&] {
    while (!done)
      if (std::system(query.c_str()) != 0) {
      }
  });
  int refused = 0;
  for (int i = 0; i < 150; ++i) refused += std::system(query.c_str()) != 0;
  done = true;
  poller.join();
  stopVirtualDisplay(display);
  EXPECT_EQ(refused, 0) << "of 150 connections";
}

// A program that ends before its window shows (a display it cannot open) is
// reported at once, not after the keys' wait for a window runs out.
TEST(VirtualDisplays, AProgramEndingBeforeItsWindowShowsIsNotWaitedFor) {
  VirtualDisplay display = startVirtualDisplay();
  ASSERT_GE(display.number, 0);
  RunOptions options;
  options.argv = {"/bin/sh", "-c", "echo cannot open display >&2; exit 1"};
  options.workingDirectory = "/";
  options.displayNumber = display.number;
  options.keys = {{"Escape", 8.0}};
  options.timeoutSeconds = 60;
  const auto start = std::chrono::steady_clock::now();
  RunResult r = runAndWait(options);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  stopVirtualDisplay(display);
  ASSERT_TRUE(r.exited) << describeRun(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_LT(took, 5.0) << describeRun(r);
  EXPECT_EQ(r.lastKeySeconds, -1) << "a key went to a program that had ended";
  EXPECT_NE(describeRun(r).find("status 1"), std::string::npos) << describeRun(r);
  EXPECT_NE(describeRun(r).find("cannot open display"), std::string::npos) << describeRun(r);
}
