// What the programs ask of the machine they start on: the Linux programs
// only the system's OpenGL dispatch libraries, its X11 libraries and the C
// library no newer than the README says; the Windows programs only the
// system's own DLLs. The C++ runtime linked into the Linux programs still
// unwinds exceptions and draws random numbers.
#include "program_runner.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// The oldest GNU C library a text names ("the GNU C library 2.34 or newer").
std::string statedFloor(const std::string& text) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(R"(GNU C library (\d+\.\d+)\s+or\s+newer)")) ? m[1].str() : "";
}

std::vector<int> versionParts(const std::string& version) {
  std::vector<int> parts;
  std::istringstream in(version);
  for (std::string part; std::getline(in, part, '.');) parts.push_back(std::stoi(part));
  return parts;
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string lowered(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

TEST(ReleaseLibraries, LinuxProgramsNeedOnlyTheSystemsOpenGLX11AndCLibrary) {
  const std::string floor = statedFloor(readFile(sourceDir() + "/README.md"));
  ASSERT_FALSE(floor.empty()) << "README.md names no oldest C library";
  EXPECT_EQ(statedFloor(readFile(sourceDir() + "/tools/release/README.txt")), floor)
      << "the release's README.txt names another oldest C library";
  const std::set<std::string> allowed = {
      "libOpenGL.so.0", "libGLX.so.0", "libEGL.so.1", "libGL.so.1",           // OpenGL through its dispatch
      "libX11.so.6",    "libXi.so.6",  "libXxf86vm.so.1",                      // X11
      "libc.so.6",      "libm.so.6",   "ld-linux-x86-64.so.2", "ld-linux.so.2"};  // the C library
  struct Program {
    const char* path;   // under the stage
  };
  for (const Program& p : {Program{"bin/zept_linux"}, Program{"bin/zept_dual"}, Program{"bin/zept_record"},
                           Program{"bin32/zept_linux"}, Program{"bin32/zept_dual"}}) {
    SCOPED_TRACE(p.path);
    const std::string program = stageDir() + "/" + p.path;
    ASSERT_TRUE(fs::exists(program));
    const std::string needed = commandOutput("readelf -d '" + program +
                                             "' | sed -n 's/.*(NEEDED).*\\[\\(.*\\)\\]/\\1/p'");
    ASSERT_FALSE(needed.empty());
    for (const std::string& library : wordsOf(needed))
      EXPECT_TRUE(allowed.count(library)) << library << " is not the system's OpenGL, X11 or C library";
    const std::string newest = commandOutput("objdump -T '" + program +
                                             "' | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1");
    ASSERT_FALSE(newest.empty());
    EXPECT_LE(versionParts(wordsOf(newest).at(0)), versionParts(floor)) << "needs glibc " << newest;
  }
}

TEST(ReleaseLibraries, WindowsProgramsImportOnlyTheSystemsDlls) {
  const std::set<std::string> allowed = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "msvcrt.dll",
                                         "opengl32.dll", "glu32.dll",  "winmm.dll"};
  std::vector<std::string> programs = {"bin/zept_win.exe", "bin/zept_3dnow.exe"};
  for (const char* twin : {"bin64/zept_win.exe", "bin64/zept_3dnow.exe"})
    if (fs::exists(stageDir() + "/" + twin)) programs.push_back(twin);
  for (const std::string& path : programs) {
    SCOPED_TRACE(path);
    const std::string dlls =
        commandOutput("x86_64-w64-mingw32-objdump -p '" + stageDir() + "/" + path + "' | sed -n 's/.*DLL Name: //p'");
    ASSERT_FALSE(dlls.empty());
    for (const std::string& dll : wordsOf(dlls))
      EXPECT_TRUE(allowed.count(lowered(dll))) << dll << " is not a DLL of Windows itself";
  }
}

// The runtime probe is built as the programs are; where the kernel runs
// 32-bit programs, its 32-bit build runs too. Its arc4random is the programs'
// stand-in, linked in: the C library's would hide a stand-in that fails.
TEST(ReleaseLibraries, TheProgramsOwnCppRuntimeUnwindsAndDrawsRandomNumbers) {
  std::vector<std::string> folders = {"bin"};
  std::printf("%s\n", linux32Choice().line.c_str());
  if (linux32Choice().runs) folders.push_back("bin32");
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    RunOptions options;
    const std::string probe = stageDir() + "/" + folder + "/zept_runtime_probe";
    ASSERT_TRUE(fs::exists(probe));
    const std::string imports = commandOutput("objdump -T '" + probe + "'");
    ASSERT_FALSE(imports.empty());
    EXPECT_EQ(imports.find("arc4random"), std::string::npos) << "the probe takes arc4random from the C library";
    options.argv = {probe};
    options.workingDirectory = stageDir() + "/" + folder;
    options.timeoutSeconds = 30;
    const RunResult r = runAndWait(options);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "runtime probe: exception caught, random_device draws, arc4random draws\n");
  }
}
