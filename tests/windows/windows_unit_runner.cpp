// The engine's unit tests built as a Windows program (cmake/windows-unit-tests.cmake),
// run under wine, so that the Windows C library's reading of numbers, files
// and paths is tested, not assumed. Which build runs is the program tests'
// choice: the 32-bit one under the 32-bit wine loader where the kernel
// executes 32-bit x86 code, the 64-bit one under wine64 otherwise.
#include "program_runner.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {
struct WindowsUnitChoice {
  std::string program;  // the test program's path
  std::string loader;
  int peMachine = 0;    // the PE machine field it must carry
  std::string line;     // which build runs, and why
};

const WindowsUnitChoice& windowsUnitChoice() {
  static WindowsUnitChoice choice;
  if (!choice.line.empty()) return choice;
  const ProgramChoice& programs = windowsChoice();
  const bool real32 = programs.folder == "bin";
  const std::string folder = real32 ? "tests-windows-i686" : "tests-windows-x86_64";
  choice.program = stageDir() + "/" + folder + "/zept_unit_tests.exe";
  choice.loader = programs.loader;
  choice.peMachine = real32 ? 0x14c : 0x8664;
  // The programs' line gives the reason; the unit tests follow the same choice.
  const std::string reason = programs.line.substr(programs.line.find(", because ") + 2);
  choice.line = std::string("Windows unit tests: the ") + (real32 ? "32-bit" : "64-bit") + " build of " + folder +
                "/ under " + fs::path(programs.loader).filename().string() + ", " + reason;
  return choice;
}

int peMachineOf(const std::string& path) {
  const std::string bytes = readFile(path);
  auto little = [&](size_t at, int size) {
    unsigned value = 0;
    for (int i = size - 1; i >= 0; --i) value = value * 256 + static_cast<unsigned char>(bytes[at + size_t(i)]);
    return value;
  };
  if (bytes.size() < 64 || bytes.compare(0, 2, "MZ") != 0) return -1;
  const size_t pe = little(0x3c, 4);
  if (pe + 6 > bytes.size() || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return -1;
  return int(little(pe + 4, 2));
}
}  // namespace

// Prints the line (scripts/test.sh shows it) and checks that the build about
// to run is there and is the one for this kernel.
TEST(WindowsUnitTests, TheBuildThisKernelRunsIsStaged) {
  const WindowsUnitChoice& choice = windowsUnitChoice();
  std::printf("%s\n", choice.line.c_str());
  ASSERT_TRUE(fs::exists(choice.program)) << choice.program << " is missing (bash scripts/build.sh builds it)";
  EXPECT_EQ(peMachineOf(choice.program), choice.peMachine) << choice.program;
  EXPECT_TRUE(fs::exists(choice.loader)) << choice.loader;
}

// The whole Windows unit test program under wine: it must end with status 0,
// having run tests and failed none. Each failed test becomes a failure here,
// with the program's own output below.
TEST(WindowsUnitTests, PassUnderTheWindowsCLibrary) {
  const WindowsUnitChoice& choice = windowsUnitChoice();
  std::printf("%s\n", choice.line.c_str());
  ASSERT_TRUE(fs::exists(choice.program)) << choice.program;
  const std::string work = makeTempDir("windows_unit");
  RunOptions options;
  setProgram(options, choice.program, choice.loader);
  options.argv.push_back("--gtest_color=no");
  options.workingDirectory = work;
  options.environment.push_back("LC_ALL=C");
  options.timeoutSeconds = 900;
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = runAndWait(options);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::error_code ignored;
  fs::remove_all(work, ignored);
  RecordProperty("windowsUnitSeconds", std::to_string(seconds));

  int passed = -1;
  std::vector<std::string> failed;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int count = 0;
    if (std::sscanf(line.c_str(), "[  PASSED  ] %d test", &count) == 1) passed = count;
    // The summary lists each failed test once more, without its time:
    // "[  FAILED  ] Suite.Name" (", where GetParam() = ..." for a table's row).
    const bool timed = line.size() > 4 && line.compare(line.size() - 4, 4, " ms)") == 0;
    if (line.rfind("[  FAILED  ] ", 0) == 0 && !timed && line.find(" listed below") == std::string::npos)
      failed.push_back(line.substr(13));
  }
  std::printf("%d Windows unit tests passed in %.1f s\n", passed, seconds);
  for (const std::string& name : failed) ADD_FAILURE() << "failed under the Windows C library: " << name;
  EXPECT_TRUE(result.exited) << "killed after " << options.timeoutSeconds << " s";
  EXPECT_EQ(result.status, 0);
  EXPECT_GT(passed, 0) << "no test ran";
  if (HasFailure()) std::printf("%s\n%s\n", result.out.c_str(), result.err.c_str());
}
