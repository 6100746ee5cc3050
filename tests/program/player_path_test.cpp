// Where the Linux program looks for "xmms": the PATH it was given with its own
// folder at the end. Without PATH the program starts from the list the shell
// searches then, so a player installed in /usr/local/bin answers; started
// through a symbolic link, the folder is that of the program itself; a folder
// whose name holds ':' cannot stand in PATH, which is then left as given.
// Stand-ins log each command line they get with the PATH they were given.
#include "program_runner.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
// A run folder with the program in `programFolder` (beside DATA/) and the
// player front end the build puts beside it, a stand-in track, and a tools
// folder whose ogg123 logs what it is asked to play.
struct PlayerFolder {
  std::string root, program;
  std::string tools() const { return root + "/tools"; }
};
PlayerFolder makePlayerFolder(const char* tag, const std::string& programFolder = "bin") {
  PlayerFolder f{makeTempDir(tag), ""};
  f.program = f.root + "/" + programFolder;
  makeDirs(f.program);
  makeDirs(f.root + "/DATA/aud");
  makeDirs(f.tools());
  fs::copy_file(stageDir() + "/bin/zept_linux", f.program + "/zept_linux");
  fs::copy_file(stageDir() + "/bin/xmms", f.program + "/xmms");
  writeFile(f.root + "/DATA/aud/zept_hm.ogg", std::string("OggS stand-in track"));
  return f;
}

// A shell script that appends its arguments and its PATH to `log`, then ends.
void writeLoggingStandIn(const std::string& path, const std::string& log) {
  writeFile(path, "#!/bin/sh\nprintf '%s|%s\\n' \"$*\" \"$PATH\" >> '" + log + "'\n");
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

RunResult runWithEscape(const std::vector<std::string>& argv, const std::string& folder) {
  VirtualDisplay display = startVirtualDisplay();
  EXPECT_GE(display.number, 0);
  RunOptions options;
  options.argv = argv;
  options.workingDirectory = folder;
  options.displayNumber = display.number;
  options.keys = {{"Escape", 5.0}};
  options.timeoutSeconds = 180;
  RunResult r = runAndWait(options);
  stopVirtualDisplay(display);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0) << r.err;
  return r;
}

// What Debian's /bin/sh searches when it starts without PATH.
std::string shellDefaultPath() { return commandOutput("env -i /bin/sh -c 'printf %s \"$PATH\"'"); }
}  // namespace

// The player stands in /usr/local/bin of a mount namespace of the test's own,
// where a folder of the test's is mounted; the program starts without PATH.
TEST(PlayerPath, WithoutPathAPlayerInTheShellsListAnswers) {
  if (system("unshare -rm true > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no mount namespace of our own here (unshare -rm), so /usr/local/bin cannot hold a stand-in";
  PlayerFolder f = makePlayerFolder("player_path_unset");
  const std::string local = f.root + "/local", log = f.root + "/installed.log";
  makeDirs(local);
  writeLoggingStandIn(local + "/xmms", log);
  const std::string expectedPath = shellDefaultPath() + ":" + f.program;
  runWithEscape({"/usr/bin/unshare", "-rm", "/bin/sh", "-c",
                 "mount --bind \"$0\" /usr/local/bin && exec /usr/bin/env -u PATH ./zept_linux", local},
                f.program);
  EXPECT_EQ(readFile(log), "../DATA/aud/zept_hm.ogg -p|" + expectedPath + "\n-q|" + expectedPath + "\n")
      << "the player in /usr/local/bin did not answer";
  if (!HasFailure()) fs::remove_all(f.root);
}

// /proc/self/exe names the program, not the link: the front end beside the
// program answers, and the link's folder (which has none) is not on PATH.
TEST(PlayerPath, StartedThroughALinkTheProgramsOwnFolderIsAdded) {
  PlayerFolder f = makePlayerFolder("player_path_link");
  const std::string links = f.root + "/links", log = f.root + "/ogg123.log";
  makeDirs(links);
  fs::create_symlink(f.program + "/zept_linux", links + "/zept");
  writeLoggingStandIn(f.tools() + "/ogg123", log);
  runWithEscape({"/usr/bin/env", "PATH=" + f.tools() + ":/usr/bin:/bin", links + "/zept"}, f.program);
  const std::string played = readFile(log);
  EXPECT_EQ(played.substr(0, played.find('\n') + 1),
            "-q -- ../DATA/aud/zept_hm.ogg|" + f.tools() + ":/usr/bin:/bin:" + f.program + "\n");
  if (!HasFailure()) fs::remove_all(f.root);
}

// In "x:bin" the folder would split into "<root>/x" and "bin", a folder
// relative to wherever the shell runs: PATH stays exactly as given, so the
// installed player answers and sees it unchanged, and nothing runs from the
// pieces of the name.
TEST(PlayerPath, AFolderWithAColonInItsNameLeavesPathAlone) {
  PlayerFolder f = makePlayerFolder("player_path_colon", "x:bin");
  const std::string installed = f.root + "/installed", stray = f.root + "/stray.log";
  makeDirs(installed);
  makeDirs(f.root + "/x");
  makeDirs(f.program + "/bin");
  writeLoggingStandIn(installed + "/xmms", f.root + "/installed.log");
  writeLoggingStandIn(f.root + "/x/xmms", stray);
  writeLoggingStandIn(f.program + "/bin/xmms", stray);
  const std::string path = installed + ":" + f.tools() + ":/usr/bin:/bin";
  runWithEscape({"/usr/bin/env", "PATH=" + path, "./zept_linux"}, f.program);
  EXPECT_EQ(readFile(f.root + "/installed.log"), "../DATA/aud/zept_hm.ogg -p|" + path + "\n-q|" + path + "\n");
  EXPECT_FALSE(fs::exists(stray)) << readFile(stray);
  if (!HasFailure()) fs::remove_all(f.root);
}
