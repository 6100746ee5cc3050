// Runs the real programs the way a person does: from their own folder beside
// DATA/ and INFO/, on a virtual display that the test starts itself (Linux
// programs directly, Windows programs under wine), with keys sent by xdotool.
#pragma once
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

std::string stageDir();
std::string sourceDir();
