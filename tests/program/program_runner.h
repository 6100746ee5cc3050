// Runs the real programs the way a person does: from their own folder beside
// DATA/ and INFO/, on a virtual display that the test starts itself (Linux
// programs directly, Windows programs under wine), with keys sent by xdotool.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <sys/types.h>
#include "virtual_display.h"

// A run folder: <root>/bin with the program, <root>/DATA, <root>/INFO (optional).
struct RunFolder {
  std::string root;
  std::string bin() const { return root + "/bin"; }
};
RunFolder makeRunFolder(const char* tag, const std::string& program, bool withInfo = true);

struct KeyPress {
  const char* key;        // xdotool key name; nullptr: take a screenshot instead
  double delaySeconds;    // wait before it (after the window shows, or after the previous key)
  std::string screenshotPath = "";  // with key nullptr: the whole screen as a PPM picture
};

// Share of pixels of a PPM picture whose brightest channel exceeds `level`.
double litShare(const std::string& ppmPath, int level = 24);

struct RunResult {
  double exitSeconds = -1;     // when the program ended, from its start
  double lastKeySeconds = -1;  // when the sending of the last key began, from the program's start
  bool exited = false;   // false: killed after the timeout
  int status = -1;       // exit status when exited
  int signal = 0;        // terminating signal, if any
  std::string out;       // standard output, raw bytes
  std::string err;
};

struct RunOptions {
  std::vector<std::string> argv;       // argv[0] is the program to run (path)
  std::string workingDirectory;
  std::vector<std::string> environment;  // NAME=value added to a minimal environment
  std::string standardInput;           // written to the program's stdin, then closed
  int displayNumber = -1;              // -1: no DISPLAY at all
  std::vector<KeyPress> keys;          // sent in order once the window shows
  double timeoutSeconds = 120;
};
RunResult runAndWait(const RunOptions& options);
// Sets what a run starts: `program` itself (a path, or "./name" in the working
// folder), or with a non-empty `loader` the program under that wine loader, in
// the tests' own prefix with wine's own messages off.
void setProgram(RunOptions& options, const std::string& program, const std::string& loader);
// How a run ended, for a failure message: status or signal, when it ended and
// when the last key went, and the end of its standard error.
std::string describeRun(const RunResult& result);

// Wine: a prefix of our own, created once per test run, and the loader to use.
std::string winePrefix();
std::string wineLoader();          // wine64: makes the prefix, runs the 64-bit twins

// Whether this kernel executes 32-bit x86 programs, found by running a tiny one;
// `why` is the reason it does not ("Exec format error") or empty.
struct KernelProbe {
  bool runs32 = false;
  std::string why;
};
const KernelProbe& probe32BitExecution();

// Which build of a group of programs the tests run, with the line that says
// which and why. Windows programs: the real 32-bit ones (bin/) under the 32-bit
// wine loader where the kernel executes 32-bit code, else the 64-bit twins
// (bin64/) under wine64. 32-bit Linux programs (bin32/): run where the kernel
// allows, skipped otherwise (`runs` false).
struct ProgramChoice {
  bool runs = false;
  std::string folder;  // bin, bin32 or bin64, under the stage
  std::string loader;  // empty: the program is started directly
  std::string line;
};
const ProgramChoice& windowsChoice();
const ProgramChoice& linux32Choice();
// Wine reports the host's processor to Windows programs.
bool hostIsAmd();
// Why a staged program cannot run on this machine, "" when it can: the
// Windows ones need wine64, the 32-bit Linux ones (bin32/) a kernel that
// executes them, the AMD build an AMD processor.
std::string whyItCannotRunHere(const std::string& name, bool windows, bool bits32);
// A test's name for a program of a table: "zept_win", "zept_linux_32bit".
std::string programTestName(const std::string& name, bool bits32);

// A test with a virtual display of its own (and, for a Windows program, the
// line saying which build runs), or skipped with the reason where its
// program cannot run here.
class OnVirtualDisplay : public ::testing::Test {
 protected:
  void startFor(const std::string& program, bool windows, bool bits32);
  void TearDown() override { stopVirtualDisplay(display); }
  VirtualDisplay display;
};
// The same for each program of a table; the parameter has `name`, `windows`
// and `bits32`.
template <typename Program>
class ProgramOnVirtualDisplay : public OnVirtualDisplay, public ::testing::WithParamInterface<Program> {
 protected:
  void SetUp() override { startFor(this->GetParam().name, this->GetParam().windows, this->GetParam().bits32); }
};

std::string stageDir();
std::string sourceDir();
