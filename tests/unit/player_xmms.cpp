// The Linux player front end (tools/player/xmms) run the way the program runs
// it, with a stand-in ogg123 on the PATH that records its arguments: playing
// in the background, stopping only its own player, and silence everywhere.
#include "fixtures.h"
#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
const std::string PlayerFolder = (fs::path(__FILE__).parent_path() / "../../tools/player").lexically_normal().string();

// A stand-in player: notes its pid and arguments, then plays "forever". The
// record is written under another name and moved into place, so a test never
// reads it half written; the writing is slowed down as on a loaded machine,
// which a record written in place would not survive.
const char* const RecordingPlayer =
    "#!/bin/sh\n"
    "for a; do printf '%s\\n' \"$a\"; sleep 0.05; done > \"$RECORD/partial.$$\"\n"
    "mv \"$RECORD/partial.$$\" \"$RECORD/args.$$\"\n"
    "exec sleep 30\n";
// A stand-in for a machine without sound: complains and gives up at once.
const char* const DevicelessPlayer =
    "#!/bin/sh\n"
    "echo 'Error: Cannot open device.' >&2\n"
    "exit 1\n";

// Alive means running: a finished process may linger as a zombie until reaped.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  size_t close = line.rfind(") ");
  return close != std::string::npos && line[close + 2] != 'Z';
}

template <typename Check>
bool waitFor(Check check, double seconds = 5) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return check();
}

struct PlayerTest : ::testing::Test {
  std::string root, bin, run, state, record;
  std::string savedPath, savedRuntime;
  bool hadRuntime = false;
  std::vector<pid_t> started;   // every stand-in seen, stopped at the end

  void SetUp() override {
    root = makeTempDir("player");
    bin = root + "/bin", run = root + "/run", state = root + "/state", record = root + "/record";
    for (const std::string& d : {bin, run, state, record}) makeDirs(d);
    savedPath = getenv("PATH");
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    hadRuntime = runtime != nullptr;
    if (runtime) savedRuntime = runtime;
    setenv("XDG_RUNTIME_DIR", state.c_str(), 1);
    setenv("RECORD", record.c_str(), 1);
    usePlayer(RecordingPlayer);
  }
  void TearDown() override {
    for (pid_t pid : started)
      if (alive(pid)) kill(pid, SIGTERM);
    setenv("PATH", savedPath.c_str(), 1);
    if (hadRuntime) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    unsetenv("RECORD");
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  void usePlayer(const char* script) {
    writeFile(bin + "/ogg123", script);
    chmod((bin + "/ogg123").c_str(), 0755);
    setenv("PATH", (bin + ":" + PlayerFolder + ":" + savedPath).c_str(), 1);
  }

  // Runs a command line in the run folder as the program does (through the
  // shell); returns its exit status and keeps what it wrote to stderr.
  int shell(const std::string& commandLine, std::string* errors) {
    std::string errorFile = root + "/stderr";
    // A line break ends the command list, so a trailing "&" stays legal.
    std::string command = "cd '" + run + "' && { " + commandLine + "\n} 2> '" + errorFile + "'";
    int status = system(command.c_str());
    *errors = readFile(errorFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Stand-ins that have recorded their arguments, by pid.
  std::vector<std::pair<pid_t, std::vector<std::string>>> players() {
    std::vector<std::pair<pid_t, std::vector<std::string>>> out;
    for (const auto& entry : fs::directory_iterator(record)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("args.", 0) != 0) continue;
      std::vector<std::string> args;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) args.push_back(line);
      pid_t pid = pid_t(std::stol(name.substr(5)));
      out.push_back({pid, args});
      bool known = false;
      for (pid_t p : started) known |= p == pid;
      if (!known) started.push_back(pid);
    }
    return out;
  }
  bool playerCountIs(size_t n) { return players().size() == n; }

  // A player someone else started: the same program, not through the front end.
  pid_t foreignPlayer() {
    pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  void endForeign(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};
}  // namespace

TEST_F(PlayerTest, PlaysTheTrackInTheBackgroundAndStopsIt) {
  std::string errors;
  // The program's own command lines, byte for byte, with a name holding a blank.
  EXPECT_EQ(shell("xmms \"../DATA/aud/zept hm.ogg\" -p  > /dev/null & ", &errors), 0);
  ASSERT_TRUE(waitFor([&] { return playerCountIs(1); }));
  auto player = players()[0];
  ASSERT_FALSE(player.second.empty());
  EXPECT_EQ(player.second.back(), "../DATA/aud/zept hm.ogg");
  EXPECT_TRUE(alive(player.first));
  EXPECT_EQ(readFile(root + "/stderr"), "");   // the front end ran in the background: read late

  EXPECT_EQ(shell("xmms -q > /dev/null", &errors), 0);
  EXPECT_TRUE(waitFor([&] { return !alive(player.first); }));
  EXPECT_EQ(errors, "");
}

TEST_F(PlayerTest, ReturnsAtOnceWhileTheTrackPlays) {
  std::string errors;
  auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(shell("xmms '../DATA/aud/zept_hm.ogg' -p > /dev/null", &errors), 0);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  EXPECT_LT(seconds, 5.0);   // the stand-in plays for 30
  ASSERT_TRUE(waitFor([&] { return playerCountIs(1); }));
  EXPECT_TRUE(alive(players()[0].first));
  EXPECT_EQ(shell("xmms -q", &errors), 0);
}

TEST_F(PlayerTest, PlayingAgainReplacesTheFirstPlayer) {
  std::string errors;
  shell("xmms first.ogg -p", &errors);
  ASSERT_TRUE(waitFor([&] { return playerCountIs(1); }));
  pid_t first = players()[0].first;
  shell("xmms second.ogg -p", &errors);
  ASSERT_TRUE(waitFor([&] { return playerCountIs(2); }));
  pid_t second = 0;
  for (auto& p : players())
    if (p.first != first) second = p.first;
  EXPECT_TRUE(waitFor([&] { return !alive(first); }));
  EXPECT_TRUE(alive(second));
  shell("xmms -q", &errors);
  EXPECT_TRUE(waitFor([&] { return !alive(second); }));
}

TEST_F(PlayerTest, QuitStopsOnlyThePlayerItStarted) {
  pid_t foreign = foreignPlayer();
  std::string errors;
  shell("xmms track.ogg -p", &errors);
  ASSERT_TRUE(waitFor([&] { return playerCountIs(1); }));
  pid_t ours = players()[0].first;
  EXPECT_EQ(shell("xmms -q > /dev/null", &errors), 0);
  EXPECT_TRUE(waitFor([&] { return !alive(ours); }));
  EXPECT_TRUE(alive(foreign));
  endForeign(foreign);
}

TEST_F(PlayerTest, QuitTrustsNoRecordThatDoesNotNameItsOwnPlayer) {
  pid_t foreign = foreignPlayer();
  ASSERT_TRUE(waitFor([&] { return alive(foreign); }));
  const std::string pidFile = state + "/zept-xmms-" + std::to_string(getuid()) + ".pid";
  const std::string pid = std::to_string(foreign);
  struct Case {
    const char* what;
    std::string content;
  } cases[] = {
      {"no record at all", ""},
      {"the foreign pid with another start time", pid + " 1\n"},
      {"the foreign pid without a start time", pid + "\n"},
      {"not numbers", "12x 5\n"},
      {"a command in the record", pid + "; kill " + pid + "\n"},
      {"an empty record", "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(pidFile);
    if (!c.content.empty()) writeFile(pidFile, c.content);
    std::string errors;
    EXPECT_EQ(shell("xmms -q > /dev/null", &errors), 0);
    EXPECT_EQ(errors, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(alive(foreign));
  }
  endForeign(foreign);
}

TEST_F(PlayerTest, SilentWithoutASoundDevice) {
  usePlayer(DevicelessPlayer);
  std::string errors;
  EXPECT_EQ(shell("xmms \"../DATA/aud/zept_hm.ogg\" -p  > /dev/null & wait", &errors), 0);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(shell("xmms \"../DATA/aud/zept_hm.ogg\" -p", &errors), 0);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(shell("xmms -q > /dev/null", &errors), 0);
  EXPECT_EQ(errors, "");
}

TEST_F(PlayerTest, SilentWithoutAPlayerProgram) {
  // A PATH with the shell's tools but no ogg123 anywhere.
  const std::string tools = root + "/tools";
  makeDirs(tools);
  for (const char* tool : {"cat", "id", "mkdir", "mktemp", "mv", "rm", "rmdir", "sh", "sleep"}) {
    for (const char* dir : {"/usr/bin/", "/bin/"}) {
      std::string target = std::string(dir) + tool;
      if (fs::exists(target)) {
        fs::create_symlink(target, tools + "/" + tool);
        break;
      }
    }
  }
  setenv("PATH", (tools + ":" + PlayerFolder).c_str(), 1);
  std::string errors;
  EXPECT_EQ(shell("xmms \"../DATA/aud/zept_hm.ogg\" -p  > /dev/null & wait", &errors), 0);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(shell("xmms -q > /dev/null", &errors), 0);
  EXPECT_EQ(errors, "");
  EXPECT_TRUE(players().empty());
}

TEST_F(PlayerTest, LockLeftByADeadFrontEndDelaysButDoesNotBlock) {
  std::string errors;
  shell("xmms track.ogg -p", &errors);
  ASSERT_TRUE(waitFor([&] { return playerCountIs(1); }));
  pid_t ours = players()[0].first;
  const std::string lock = state + "/zept-xmms-" + std::to_string(getuid()) + ".lock";
  makeDirs(lock);
  auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(shell("xmms -q > /dev/null", &errors), 0);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  EXPECT_LT(seconds, 10.0);
  EXPECT_EQ(errors, "");
  EXPECT_TRUE(waitFor([&] { return !alive(ours); }));
  EXPECT_FALSE(fs::exists(lock));
}
