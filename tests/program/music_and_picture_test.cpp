// What a person hears and sees: the exact command lines that start and stop
// the track (Linux), the media commands logged by the Windows programs, and a
// window that actually shows the demo with the generated data.
#include "program_runner.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
struct Program {
  const char* name;
  bool windows;
  bool bits32 = false;  // the 32-bit x86 build of a Linux program (bin32/)
};
void PrintTo(const Program& p, std::ostream* os) { *os << p.name << (p.bits32 ? " (32-bit)" : ""); }

RunResult runProgram(const Program& p, const RunFolder& folder, int displayNumber, std::vector<KeyPress> keys,
                     std::vector<std::string> env) {
  RunOptions options;
  options.workingDirectory = folder.bin();
  options.displayNumber = displayNumber;
  options.keys = std::move(keys);
  options.timeoutSeconds = 240;
  options.environment = std::move(env);
  options.environment.push_back("LC_ALL=C");
  setProgram(options, std::string("./") + p.name, p.windows ? windowsChoice().loader : "");
  return runAndWait(options);
}

std::string programPath(const Program& p) {
  std::string folder = p.windows ? windowsChoice().folder : p.bits32 ? linux32Choice().folder : "bin";
  return stageDir() + "/" + folder + "/" + p.name;
}

using Displayed = ProgramOnVirtualDisplay<Program>;
}  // namespace

// Loading ends with the track started; the shutdown stops it. The command
// lines are what the shell receives, blanks and all.
TEST_P(Displayed, TheTrackStartsAfterLoadingAndStops) {
  const Program& p = GetParam();
  RunFolder folder = makeRunFolder(p.name, programPath(p));
  std::string log = folder.root + "/system.log";
  // The recording library must match the program's word size.
  std::string preload = p.bits32 ? ZEPT_SYSTEM_LOG_LIBRARY32 : ZEPT_SYSTEM_LOG_LIBRARY;
  ASSERT_FALSE(preload.empty()) << "no 32-bit build of the recording library (gcc -m32)";
  RunResult r = runProgram(p, folder, display.number, {{"Escape", 8.0}},
                           {"LD_PRELOAD=" + preload, "ZEPT_SYSTEM_LOG=" + log});
  ASSERT_TRUE(r.exited) << describeRun(r);
  EXPECT_EQ(r.status, 0) << describeRun(r);
  if (p.windows) {
    // The media interface's open command is logged, followed by one blank.
    EXPECT_EQ(readFile(folder.root + "/INFO/hibakezel.txt"),
              "open ..\\DATA\\aud\\zept_hm.mp3 type MPEGVideo alias aaa ");
  } else {
    EXPECT_EQ(readFile(log), "xmms \"../DATA/aud/zept_hm.ogg\" -p  > /dev/null & \nxmms -q > /dev/null\n");
    EXPECT_EQ(readFile(folder.root + "/INFO/hibakezel.txt"), "");
  }
}

// With the generated data the window shows the opening scene, not a black or
// empty frame (a full-screen window of the wrong size once drew nothing).
TEST_P(Displayed, TheWindowShowsTheOpeningScene) {
  const Program& p = GetParam();
  ASSERT_TRUE(fs::exists(stageDir() + "/DATA/glm/szobor.glm")) << "the build generates DATA";
  RunFolder folder = makeRunFolder(p.name, programPath(p));
  fs::remove(folder.root + "/DATA");
  fs::create_directory_symlink(stageDir() + "/DATA", folder.root + "/DATA");
  std::string shot = folder.root + "/shot.ppm";
  RunResult r = runProgram(p, folder, display.number, {{nullptr, 8.0, shot}, {"Escape", 0.5}},
                           {"PATH=/usr/bin:/bin"});
  ASSERT_TRUE(r.exited) << describeRun(r);
  EXPECT_EQ(r.status, 0) << describeRun(r);
  // The window covers 800 x 600 of the 1024 x 768 screen, or all of it in full
  // screen; most of it is lit by the statue and the sky.
  double share = litShare(shot);
  EXPECT_GT(share, p.windows ? 0.5 : 0.35) << "lit share of the screen " << share;
}

INSTANTIATE_TEST_SUITE_P(Programs, Displayed,
                         ::testing::Values(Program{"zept_linux", false}, Program{"zept_dual", false},
                                           Program{"zept_linux", false, true}, Program{"zept_dual", false, true},
                                           Program{"zept_win.exe", true}, Program{"zept_3dnow.exe", true}),
                         [](const auto& info) { return programTestName(info.param.name, info.param.bits32); });

namespace {
// Whether a process still runs (a zombie waiting for its parent does not).
bool processRuns(const std::string& pid) {
  const std::string stat = readFile("/proc/" + pid + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}
}  // namespace

// No player installed: the front end the build puts beside the program
// answers "xmms", because the program adds its own folder to the end of PATH
// at start. A player installed on PATH still answers first. A stand-in for
// ogg123 records what it was asked to play, whether it could read it, and its
// process, which the shutdown's "xmms -q" must end.
TEST(PlayerBesideTheProgram, AnswersWithoutSetUpAndLeavesAnInstalledPlayerFirst) {
  const std::string beside = stageDir() + "/bin/xmms";
  ASSERT_TRUE(fs::exists(beside)) << "the build puts the player front end beside the programs";
  struct Case {
    const char* name;
    bool installedPlayer;  // an "xmms" of its own on PATH, before everything else
  };
  for (const Case& c : {Case{"no player installed", false}, Case{"a player installed", true}}) {
    SCOPED_TRACE(c.name);
    VirtualDisplay display = startVirtualDisplay();
    ASSERT_GE(display.number, 0);
    RunFolder folder = makeRunFolder("player_beside", stageDir() + "/bin/zept_linux");
    fs::copy_file(beside, folder.bin() + "/xmms");
    makeDirs(folder.root + "/DATA/aud");
    writeFile(folder.root + "/DATA/aud/zept_hm.ogg", std::string("OggS stand-in track"));
    const std::string tools = folder.root + "/tools", installed = folder.root + "/installed";
    makeDirs(tools);
    makeDirs(installed);
    writeFile(tools + "/ogg123",
              "#!/bin/sh\nfor a; do last=$a; done\nstate=missing\n[ -r \"$last\" ] && state=readable\n"
              "printf '%s|%s|%s\\n' \"$*\" \"$state\" \"$$\" >> " + folder.root + "/ogg123.log\nexec sleep 60\n");
    writeFile(installed + "/xmms", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> " + folder.root + "/installed.log\n");
    fs::permissions(tools + "/ogg123", fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(installed + "/xmms", fs::perms::owner_all, fs::perm_options::add);
    const std::string path = (c.installedPlayer ? installed + ":" : std::string()) + tools + ":/usr/bin:/bin";

    RunOptions options;
    // Through env, so that this PATH replaces the runner's own.
    options.argv = {"/usr/bin/env", "PATH=" + path, "LC_ALL=C", "./zept_linux"};
    options.workingDirectory = folder.bin();
    options.displayNumber = display.number;
    options.keys = {{"Escape", 8.0}};
    options.timeoutSeconds = 240;
    RunResult r = runAndWait(options);
    stopVirtualDisplay(display);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.status, 0) << describeRun(r);
    EXPECT_EQ(r.err.find("xmms"), std::string::npos) << r.err;

    const std::string played = readFile(folder.root + "/ogg123.log");
    if (c.installedPlayer) {
      EXPECT_EQ(readFile(folder.root + "/installed.log"), "../DATA/aud/zept_hm.ogg -p\n-q\n");
      EXPECT_EQ(played, "") << "the front end beside the program answered before the installed player";
    } else {
      EXPECT_FALSE(fs::exists(folder.root + "/installed.log"));
      const size_t bar = played.rfind('|');
      ASSERT_NE(bar, std::string::npos) << "ogg123 never ran";
      EXPECT_EQ(played.substr(0, bar), "-q -- ../DATA/aud/zept_hm.ogg|readable");
      std::string pid = played.substr(bar + 1);
      pid.pop_back();
      // The stop reaches the player the front end started.
      for (int i = 0; i < 60 && processRuns(pid); ++i) usleep(50000);
      EXPECT_FALSE(processRuns(pid)) << "the player still runs after the program ended";
    }
    if (!HasFailure()) fs::remove_all(folder.root);
  }
}
