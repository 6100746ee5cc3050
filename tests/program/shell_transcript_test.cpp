// The console transcript of every program from the banner to the extension
// lines, and the three closing lines after Esc or "q", checked byte for byte;
// exit status, the log file, the music command lines and the AMD check.
#include "program_runner.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {
// Console colours of the Linux programs, as escape sequences.
const std::string Label = "\033[1m\033[39m", Text = "\033[0m\033[39m", Error = "\033[31m", Ok = "\033[32m";

struct Target {
  const char* name;
  bool windows;
  std::string buildTag;
  bool bits32 = false;  // the 32-bit x86 build of a Linux program (bin32/)
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name << (t.bits32 ? " (32-bit)" : ""); }

// The folder of the stage the test runs a target from: see windowsChoice().
std::string folderOf(const Target& t) {
  if (t.windows) return windowsChoice().folder;
  return t.bits32 ? linux32Choice().folder : "bin";
}

// Colour switches are written into a Linux transcript; Windows colours are
// console attributes and leave no bytes behind.
std::string colour(const Target& t, const std::string& sequence) { return t.windows ? "" : sequence; }

std::string tagged(const Target& t, const std::string& tag, const std::string& text) {
  return colour(t, Label) + tag + colour(t, Text) + text;
}

std::string checkLine(const Target& t, const std::string& tag, std::string text, bool ok) {
  // Pad to 66 characters (not bytes).
  size_t characters = 0;
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
  text.append(66 - characters, ' ');
  std::string line = tagged(t, tag, text);
  if (ok) line += colour(t, Label) + "  [" + colour(t, Ok) + "OK" + colour(t, Label) + "]";
  else line += colour(t, Label) + "[" + colour(t, Error) + "HIBA" + colour(t, Label) + "]";
  return line + "\n";
}

// Everything after the banner up to the GPU line, for a run in which the
// first `refused` display modes were refused (3: the window fallback).
std::string expectedOpening(const Target& t, int refused) {
  std::string s = tagged(t, "e_Int: ", "A grafikus motor elindult (" + t.buildTag + "), beállítások alkalmazása...\n");
  s += tagged(t, "e_Int: ", "Memória (128 Mbájt) lefoglalása.") + "........." + " rendben.\n";
  const char* modes[] = {"1024x768:32", "800x600:32", "800x600:16"};
  for (int i = 0; i < refused && i < 3; ++i) {
    s += tagged(t, "g_Int: ", std::string("Aktiválás ") + modes[i]) + colour(t, Error) + " SIKERTELEN\a\n";
    s += tagged(t, "g_Int: ", "A DEPTH_BUFFER, DOUBLE_BUFFER, RGBA sikertelen\n");
  }
  if (refused >= 3) {
    s += colour(t, Label) + "g_Int: " + colour(t, Error) + "Nincs OpenGL gyorsítás.\n";
    s += tagged(t, "g_Int: ", "Kísérlet az ablakos mód eléréséhez...\n");
  } else {
    s += tagged(t, "g_Int: ", std::string("Aktiválás ") + modes[refused]);
  }
  return s + "\n";
}

std::string expectedAfterGpu(const Target& t, const std::string& version) {
  std::string versionText = t.windows ? " Az OpenGL verzioja " : " Az OpenGL verziója ";
  std::string s = checkLine(t, "\ng_Int:", versionText + version.substr(0, 3), true) + "\n";
  s += checkLine(t, "g_Int:", " GL_ARB_MULTITEXTURE", true);
  s += checkLine(t, "g_Int:", " GL_ARB_VERTEX_BUFFER_OBJECT", true);
  return s;
}

std::string expectedClosing(const Target& t) {
  return tagged(t, "g_Int: ", "Ablakok bezárása...") + tagged(t, "\ne_Int: ", "Tárolók felszabadítása...\n") +
         tagged(t, "e_Int: ", "Program lezárása...\n");
}

// Windows programs write code page 852 with CRLF line ends; Linux programs
// ISO-8859-2 under a non-UTF-8 locale.
std::string encodeFor(const Target& t, const std::string& utf8) {
  if (!t.windows) return toCodePage(utf8, "ISO-8859-2");
  std::string cp = toCodePage(utf8, "CP852"), crlf;
  for (char c : cp) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

int countOf(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// Splits off the banner (the first 21 lines: an empty line and 20 picture rows)
// and checks its form: 79 characters a row, drawn with the nine-step ramp only.
std::string checkBannerAndStrip(const Target& t, const std::string& out) {
  std::string eol = t.windows ? "\r\n" : "\n";
  std::string start = colour(t, Label) + eol;
  EXPECT_EQ(out.substr(0, start.size()), start);
  size_t at = start.size();
  for (int row = 0; row < 20; ++row) {
    size_t end = out.find(eol, at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "banner ends after " << row << " rows";
      return "";
    }
    std::string line = out.substr(at, end - at);
    EXPECT_EQ(line.size(), 79u) << "banner row " << row;
    EXPECT_EQ(line.find_first_not_of(" ,.:+*#@W"), std::string::npos) << "banner row " << row << ": " << line;
    at = end + eol.size();
  }
  return out.substr(at);
}

struct ProgramRun {
  RunResult result;
  RunFolder folder;
};

ProgramRun runTarget(const Target& t, const VirtualDisplay& display, std::vector<KeyPress> keys,
                     std::vector<std::string> env, bool withInfo = true, const std::string& stdinText = "",
                     const std::string& folderInTheWay = "") {
  std::string program = stageDir() + "/" + folderOf(t) + "/" + t.name;
  ProgramRun run{{}, makeRunFolder(t.name, program, withInfo)};
  if (!folderInTheWay.empty()) fs::create_directories(run.folder.root + "/" + folderInTheWay);
  RunOptions options;
  options.workingDirectory = run.folder.bin();
  options.displayNumber = display.number;
  options.keys = keys;
  options.timeoutSeconds = 180;
  options.standardInput = stdinText;
  // A stand-in for the player records every command line the program runs.
  std::string recorder = run.folder.root + "/player";
  writeFile(recorder + "/xmms", "#!/bin/sh\necho \"$*\" >> \"" + run.folder.root + "/xmms.log\"\n");
  fs::permissions(recorder + "/xmms", fs::perms::owner_all);
  env.push_back("PATH=" + recorder + ":/usr/bin:/bin");
  options.environment = env;
  setProgram(options, "./" + std::string(t.name), t.windows ? windowsChoice().loader : "");
  run.result = runAndWait(options);
  return run;
}

using ProgramTest = ProgramOnVirtualDisplay<Target>;

void checkFullTranscript(const Target& t, const ProgramRun& run) {
  const RunResult& r = run.result;
  ASSERT_TRUE(r.exited) << "did not end (signal " << r.signal << ")\n" << r.out << r.err;
  EXPECT_EQ(r.status, 0);
  std::string rest = checkBannerAndStrip(t, r.out);
  int refused = countOf(r.out, " SIKERTELEN");
  ASSERT_LE(refused, 3);
  std::string opening = encodeFor(t, expectedOpening(t, refused));
  ASSERT_EQ(rest.substr(0, opening.size()), opening);
  rest = rest.substr(opening.size());
  // The GPU line names the driver; only its frame is fixed.
  std::string gpuStart = encodeFor(t, tagged(t, "g_Int: ", "GPU: ") + colour(t, Label));
  ASSERT_EQ(rest.substr(0, gpuStart.size()), gpuStart);
  std::string versionStart = encodeFor(t, colour(t, Label) + "\ng_Int:");
  size_t gpuEnd = rest.find(versionStart, gpuStart.size());
  ASSERT_NE(gpuEnd, std::string::npos);
  std::string gpu = rest.substr(gpuStart.size(), gpuEnd - gpuStart.size());
  EXPECT_TRUE(std::regex_search(gpu, std::regex("^[^ ]+ .+"))) << gpu;
  // Nothing else is printed between the extension lines and the closing lines.
  // The version digits come from the driver; Mesa here reports 4.5.
  std::string tail = rest.substr(gpuEnd);
  EXPECT_EQ(tail, encodeFor(t, expectedAfterGpu(t, "4.5") + expectedClosing(t)));
}
}  // namespace

TEST_P(ProgramTest, EscPrintsTheTranscriptAndEndsInOrder) {
  const Target& t = GetParam();
  ProgramRun run = runTarget(t, display, {{"Escape", 1.0}}, {"LC_ALL=C"});
  checkFullTranscript(t, run);
  // The log file exists; only the Windows programs write to it (music commands).
  EXPECT_TRUE(fs::exists(run.folder.root + "/INFO/hibakezel.txt"));
  if (!t.windows) {
    EXPECT_EQ(readFile(run.folder.root + "/INFO/hibakezel.txt"), "");
    // Esc during loading: the track was not started yet, and the stop command ran.
    std::string commands = readFile(run.folder.root + "/xmms.log");
    EXPECT_NE(commands.find("-q\n"), std::string::npos) << commands;
  }
  EXPECT_FALSE(fs::exists(run.folder.root + "/DsdEtFG"));
}

TEST_P(ProgramTest, LowerCaseQQuitsButCapitalQDoesNot) {
  const Target& t = GetParam();
  ProgramRun run = runTarget(t, display, {{"Q", 1.0}, {"q", 4.0}}, {"LC_ALL=C"});
  ASSERT_TRUE(run.result.exited);
  EXPECT_EQ(run.result.status, 0);
  ASSERT_GE(run.result.lastKeySeconds, 0);
  // Still running when "q" came, four seconds after "Q".
  EXPECT_GE(run.result.exitSeconds, run.result.lastKeySeconds);
  EXPECT_NE(run.result.out.find(encodeFor(t, expectedClosing(t))), std::string::npos);
}

TEST_P(ProgramTest, RunsWithoutAnInfoFolder) {
  const Target& t = GetParam();
  ProgramRun run = runTarget(t, display, {{"q", 1.0}}, {"LC_ALL=C"}, false);
  checkFullTranscript(t, run);
  EXPECT_FALSE(fs::exists(run.folder.root + "/INFO"));
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTest,
                         ::testing::Values(Target{"zept_linux", false, "linux_386_32bit"},
                                           Target{"zept_dual", false, "linux_dual_32bit"},
                                           Target{"zept_linux", false, "linux_386_32bit", true},
                                           Target{"zept_dual", false, "linux_dual_32bit", true},
                                           Target{"zept_win.exe", true, "win_i386_32bit"},
                                           Target{"zept_3dnow.exe", true, "AMD_3DNow!"}),
                         [](const auto& info) { return programTestName(info.param.name, info.param.bits32); });

namespace {
// Wine is all these tests need: they run the AMD build on whatever processor
// this is, to see it accepted or refused.
class WindowsOnly : public OnVirtualDisplay {
 protected:
  void SetUp() override { startFor("zept_win.exe", true, false); }
};
}  // namespace

// The AMD build reads the processor identification through the command
// interpreter. Wine reports the host's processor, so on this machine the
// outcome follows the host; a temporary file that cannot be written (here a
// folder stands in its way) leaves the processor unidentified, which must end
// in the refusal: the line in red, a wait for Enter, status 0, nothing reserved.
TEST_F(WindowsOnly, AmdBuildChecksTheProcessorBeforeAnythingElse) {
  Target t{"zept_3dnow.exe", true, "AMD_3DNow!"};
  struct Case {
    const char* name;
    bool blockTemporaryFile;
    bool accepted;
  };
  const Case cases[] = {{"host processor", false, hostIsAmd()}, {"unidentified", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<KeyPress> keys;
    if (c.accepted) keys.push_back({"Escape", 1.0});
    ProgramRun run = runTarget(t, display, keys, {"LC_ALL=C"}, true, "\n",
                               c.blockTemporaryFile ? "DsdEtFG" : "");
    ASSERT_TRUE(run.result.exited) << run.result.out;
    EXPECT_EQ(run.result.status, 0);
    std::string rest = checkBannerAndStrip(t, run.result.out);
    std::string engine = encodeFor(t, "e_Int: A grafikus motor elindult (AMD_3DNow!), beállítások alkalmazása...\n");
    std::string refusal = encodeFor(t, "e_Int: Nem található AMD processzor a rendszerben!\a\n");
    if (c.accepted) {
      EXPECT_EQ(rest.find(engine + encodeFor(t, "e_Int: Memória")), 0u) << rest;
      EXPECT_FALSE(fs::exists(run.folder.root + "/DsdEtFG"));
    } else {
      EXPECT_EQ(rest, engine + refusal);
    }
  }
}

// Without a display the window library says why in one line and the program
// ends without a crash.
TEST(ProgramWithoutDisplay, EndsWithAClearLineAndNoCrash) {
  Target t{"zept_linux", false, "linux_386_32bit"};
  VirtualDisplay none;
  ProgramRun run = runTarget(t, none, {}, {"LC_ALL=C"});
  ASSERT_TRUE(run.result.exited) << "signal " << run.result.signal;
  EXPECT_EQ(run.result.signal, 0);
  EXPECT_NE(run.result.err.find("display"), std::string::npos) << run.result.err;
}

// Under a UTF-8 locale the Linux programs write their letters as UTF-8, under
// any other locale as ISO-8859-2.
TEST(ProgramEncoding, FollowsTheTerminalLocale) {
  VirtualDisplay display = startVirtualDisplay();
  ASSERT_GE(display.number, 0);
  Target t{"zept_linux", false, "linux_386_32bit"};
  const std::string word = "beállítások";
  ProgramRun utf8 = runTarget(t, display, {{"Escape", 1.0}}, {"LC_ALL=C.UTF-8"});
  EXPECT_NE(utf8.result.out.find(word), std::string::npos);
  ProgramRun latin2 = runTarget(t, display, {{"Escape", 1.0}}, {"LC_ALL=C"});
  EXPECT_EQ(latin2.result.out.find(word), std::string::npos);
  EXPECT_NE(latin2.result.out.find(toCodePage(word, "ISO-8859-2")), std::string::npos);
  stopVirtualDisplay(display);
}
