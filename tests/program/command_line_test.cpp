// Command-line manners of the programs and scripts we ship: --help prints the
// usage and ends well; a mistake in the line gives one line on stderr and
// status 2 and writes nothing. The recorder's progress is redrawn in place on
// a terminal and comes as a plain line every few percent into a file. And
// scripts/demo.sh plays where there is a display and records a video where
// there is none.
#include "record_support.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <sched.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {
void writeScript(const std::string& path, const std::string& body) {
  writeFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// A copy of scripts/demo.sh in a tree of its own whose set-up, build and
// programs are stand-ins that write what they were asked into <root>/log.
std::string makeDemoTree() {
  const std::string root = makeTempDir("demo_tree");
  makeDirs(root + "/scripts");
  makeDirs(root + "/build/stage/bin");
  fs::copy_file(sourceDir() + "/scripts/demo.sh", root + "/scripts/demo.sh");
  fs::copy_file(sourceDir() + "/scripts/options.sh", root + "/scripts/options.sh");
  const std::string log = root + "/log";
  writeScript(root + "/scripts/setup.sh", "echo setup >> " + log + "\n");
  writeScript(root + "/scripts/build.sh", "echo build >> " + log + "\n");
  // The recorder says where the scenes lie without being logged; anything
  // else it is asked is.
  writeScript(root + "/build/stage/bin/zept_record",
              "if [ \"$1\" = --print-scenes ]; then printf 'loading 15\\nscene 1 0 100\\nscene 2 100 88.25\\n'; exit 0; fi\n"
              "printf 'record %s in %s\\n' \"$*\" \"$PWD\" >> " + log + "\nfor a; do last=$a; done\necho video > \"$last\"\n");
  writeScript(root + "/build/stage/bin/zept_linux",
              "state=silent\nxdpyinfo > /dev/null 2>&1 && state=answers\n"
              "printf 'play on %s (%s) in %s\\n' \"$DISPLAY\" \"$state\" \"$PWD\" >> " + log + "\n");
  return root;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

bool folderIsEmpty(const std::string& folder) { return fs::is_empty(folder); }

// The folders whose *.sh files are the scripts people run.
const char* const ScriptFolders[] = {"scripts", "tools/bench", "tools/stress", "docs"};

// Every script, copied into a tree of its own, with a recorder stand-in where
// the stage's and the sanitizer build's would be, a DATA folder, and on the
// PATH stand-ins for what the scripts go on to run (the package tools, the
// build, the encoders, ssh). Each stand-in writes its command line into
// <root>/log and fails, so a script that takes a mistake or --help for a
// go-ahead leaves a trace and stops before it does anything.
std::string makeScriptTree() {
  const std::string root = makeTempDir("script_tree");
  for (const char* folder : ScriptFolders) {
    makeDirs(root + "/" + folder);
    for (const auto& entry : fs::directory_iterator(sourceDir() + "/" + folder))
      if (entry.path().extension() == ".sh")
        fs::copy_file(entry.path(), root + "/" + folder + "/" + entry.path().filename().string());
  }
  const std::string standIn = "echo \"$0 $*\" >> " + root + "/log\nexit 1\n";
  for (const char* stage : {"stage", "stage-asan"}) {
    makeDirs(root + "/build/" + stage + "/bin");
    makeDirs(root + "/build/" + stage + "/DATA");
    writeFile(root + "/build/" + stage + "/DATA/.complete", "");
    writeScript(root + "/build/" + stage + "/bin/zept_record", standIn);
  }
  makeDirs(root + "/stand-ins");
  for (const char* program : {"apt-get", "dpkg", "sudo", "cmake", "ctest", "ninja", "clang", "dot", "convert", "zip",
                              "ffmpeg", "ffprobe", "parallel", "ssh", "scp", "rsync", "Xvfb", "taskset"})
    writeScript(root + "/stand-ins/" + program, standIn);
  return root;
}

// The tree's files, to see that a run added, removed or changed none.
std::vector<std::string> treeListing(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    files.push_back(entry.path().string() + " " +
                    (entry.is_regular_file() ? std::to_string(fs::file_size(entry.path())) : std::string("dir")));
  std::sort(files.begin(), files.end());
  return files;
}
}  // namespace

TEST(CommandLine, HelpEndsWellAndMistakesGiveOneLineAndStatusTwo) {
  const std::string tree = makeScriptTree();
  const std::string path = "PATH=" + tree + "/stand-ins:" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  auto script = [&](const std::string& relative) {
    return std::vector<std::string>{"/usr/bin/env", path, "/bin/bash", tree + "/" + relative};
  };
  struct Tool {
    const char* name;
    std::vector<std::string> command;
    // An option without its value (or, for the data generator, no operand at
    // all); none for a tool that takes no values.
    std::optional<std::vector<std::string>> missingValue;
  };
  const Tool tools[] = {
      {"zept_record", {stageDir() + "/bin/zept_record"}, {{"--fps"}}},
      {"zept_record", {stageDir() + "/bin/zept_record"}, {{"out.mp4", "--size"}}},
      {"zept_datagen", {ZEPT_DATAGEN_PROGRAM}, {{}}},
      {"build.sh", script("scripts/build.sh"), std::nullopt},
      {"setup.sh", script("scripts/setup.sh"), std::nullopt},
      {"test.sh", script("scripts/test.sh"), std::nullopt},
      {"options.sh", script("scripts/options.sh"), std::nullopt},
      {"scene_moment.sh", script("scripts/scene_moment.sh"), std::nullopt},
      {"demo.sh", script("scripts/demo.sh"), {{"--video"}}},
      {"stills.sh", script("scripts/stills.sh"), {{"--out"}}},
      {"release.sh", script("scripts/release.sh"), {{"--no-build", "--stage"}}},
      {"fuzz.sh", script("scripts/fuzz.sh"), {{"model", "--seconds"}}},
      {"damaged_data.sh", script("scripts/damaged_data.sh"), {{"--trees", "1", "--record"}}},
      {"record_farm.sh", script("scripts/record_farm.sh"), {{"--host", "here", "--path"}}},
      {"frame_costs.sh", script("tools/bench/frame_costs.sh"), {{"--logs"}}},
      {"record_speed.sh", script("tools/bench/record_speed.sh"), {{"--run"}}},
      {"scene_parts.sh", script("tools/bench/scene_parts.sh"), {{"--from", "1", "--to"}}},
      {"record_stress.sh", script("tools/stress/record_stress.sh"), {{"--runs"}}},
      {"make_frame_pictures.sh", script("docs/make_frame_pictures.sh"), {{"--moment"}}},
      {"make_diagram.sh", script("docs/make_diagram.sh"), std::nullopt},
  };
  // Every script is in the table: one added later gets these checks too.
  for (const char* folder : ScriptFolders)
    for (const auto& entry : fs::directory_iterator(sourceDir() + "/" + folder)) {
      if (entry.path().extension() != ".sh") continue;
      const std::string copy = tree + "/" + folder + "/" + entry.path().filename().string();
      bool listed = false;
      for (const Tool& tool : tools) listed = listed || tool.command.back() == copy;
      EXPECT_TRUE(listed) << folder << "/" << entry.path().filename().string() << " is not in the table";
    }

  struct Line {
    const char* name;
    std::vector<std::string> args;  // after the tool's own
    int status;
  };
  const std::vector<std::string> listing = treeListing(tree);
  for (const Tool& tool : tools) {
    std::vector<Line> cases = {
        {"help", {"--help"}, 0},
        {"unknown option", {"--bogus"}, 2},
        {"unknown option with a value", {"--bogus=1"}, 2},
        {"unknown option before a good line", {"--bogus", "out.mp4"}, 2},
    };
    if (tool.missingValue) {
      cases.push_back({"missing value", *tool.missingValue, 2});
      // The next word is an option: the value was left out, not "--help".
      if (!tool.missingValue->empty()) {
        std::vector<std::string> beforeHelp = *tool.missingValue;
        beforeHelp.push_back("--help");
        cases.push_back({"missing value before an option", beforeHelp, 2});
      }
    }
    for (const Line& c : cases) {
      SCOPED_TRACE(std::string(tool.name) + ": " + c.name);
      // Run from an empty folder: a tool that takes a mistake for a name
      // would make something here.
      const std::string here = makeTempDir("command_line");
      RunOptions options;
      options.argv = tool.command;
      options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
      options.workingDirectory = here;
      options.timeoutSeconds = 60;
      RunResult r = runAndWait(options);
      ASSERT_TRUE(r.exited) << describeRun(r);
      EXPECT_EQ(r.status, c.status) << r.err;
      if (c.status == 0) {
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_TRUE(r.err.size() > 1 && r.err.back() == '\n') << r.err;
        EXPECT_EQ(r.err.rfind(std::string(tool.name) + ": ", 0), 0u) << r.err;
      }
      EXPECT_TRUE(folderIsEmpty(here)) << "something was written into " << here;
      EXPECT_FALSE(fs::exists(tree + "/log")) << "went on to run: " << readFile(tree + "/log");
      EXPECT_TRUE(treeListing(tree) == listing) << "the script tree changed";
      if (!HasFailure()) fs::remove_all(here);
      fs::remove(tree + "/log");
    }
  }
  if (!HasFailure()) fs::remove_all(tree);
}

// Into a file the progress comes as plain lines, each a further 5 % or more,
// the last at 100 %; no carriage returns.
TEST(RecordProgress, IntoAFileComesAsAPlainLineEveryFewPercent) {
  RecordRun run = runRecorder("record_progress", {"--fps", "10", "--size", "64x48", "--to", "20"}, "frames", true, 600);
  ASSERT_TRUE(run.result.exited);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.err.find('\r'), std::string::npos);
  std::vector<int> percents;
  for (const std::string& line : lines(run.result.err)) {
    int percent = -1;
    ASSERT_EQ(sscanf(line.c_str(), "zept_record: %d%%,", &percent), 1) << line;
    EXPECT_NE(line.find(" left"), std::string::npos) << line;
    percents.push_back(percent);
  }
  ASSERT_GE(percents.size(), 2u) << run.result.err;
  EXPECT_LE(percents.size(), 22u) << run.result.err;
  for (size_t i = 1; i < percents.size(); ++i) {
    EXPECT_GT(percents[i], percents[i - 1]);
    // Each line but the last starts a new step of 5 %.
    if (i + 1 < percents.size()) EXPECT_GT(percents[i] / 5, percents[i - 1] / 5) << run.result.err;
  }
  EXPECT_EQ(percents.back(), 100);
  if (!HasFailure()) removeRunFolder(run.root);
}

// On a terminal (here the pseudo-terminal of script(1)) the line is redrawn
// in place and ends with one line feed.
TEST(RecordProgress, OnATerminalIsRedrawnInPlace) {
  const std::string root = makeTempDir("record_terminal");
  makeDirs(root + "/bin");
  makeDirs(root + "/INFO");
  fs::create_directory_symlink(stageDir() + "/DATA", root + "/DATA");
  fs::copy_file(stageDir() + "/bin/zept_record", root + "/bin/zept_record");
  RunOptions options;
  options.argv = {"/usr/bin/script", "-qec",
                  "./zept_record --fps 10 --size 64x48 --to 8 " + root + "/frames > /dev/null", "/dev/null"};
  options.workingDirectory = root + "/bin";
  options.environment = {"TERM=dumb"};
  options.timeoutSeconds = 600;
  RunResult r = runAndWait(options);
  ASSERT_TRUE(r.exited) << describeRun(r);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\rzept_record: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" left"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("%,"), std::string::npos) << "plain progress lines on a terminal: " << r.out;
  if (!HasFailure()) fs::remove_all(root);
}

// demo.sh with stand-ins for the set-up, the build and the programs: a display
// that answers gets the demo played, no display (or one that does not answer)
// a video recorded; --play and --record force either way.
TEST(DemoScript, PlaysOnADisplayAndRecordsAVideoWithoutOne) {
  VirtualDisplay display = startVirtualDisplay();
  ASSERT_GE(display.number, 0);
  enum Display { None, Live, Dead };
  struct Case {
    const char* name;
    Display display;
    std::vector<std::string> args;
    const char* video;   // where the video must go (relative to the tree, or to the caller's folder); "": played
    const char* first;   // how the line before the recording starts
  };
  const Case cases[] = {
      {"no display: recorded", None, {}, "@build/zept.mp4", "No display found: recording the demo into "},
      {"a display that does not answer: recorded", Dead, {}, "@build/zept.mp4", "No display found: recording "},
      {"a display: played", Live, {}, "", ""},
      {"--record with a display", Live, {"--record", "--video", "party.mp4"}, "party.mp4", "Recording the demo into "},
      {"--video=FILE without a display", None, {"--video=party.mp4"}, "party.mp4", "No display found: recording "},
      {"--play without a display", None, {"--play"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tree = makeDemoTree();
    const std::string caller = makeTempDir("demo_caller");
    RunOptions options;
    options.argv = {"/usr/bin/env"};
    if (c.display == Dead) options.argv.push_back("DISPLAY=:" + std::to_string(display.number + 997));
    options.argv.insert(options.argv.end(), {"/bin/bash", tree + "/scripts/demo.sh"});
    options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
    options.workingDirectory = caller;
    options.displayNumber = c.display == Live ? display.number : -1;
    options.timeoutSeconds = 60;
    RunResult r = runAndWait(options);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string bin = tree + "/build/stage/bin";
    const std::vector<std::string> log = lines(readFile(tree + "/log"));
    ASSERT_EQ(log.size(), 3u) << readFile(tree + "/log");
    EXPECT_EQ(log[0], "setup");
    EXPECT_EQ(log[1], "build");
    const std::vector<std::string> said = lines(r.out);
    if (*c.video) {
      const std::string video = c.video[0] == '@' ? tree + "/" + (c.video + 1) : caller + "/" + c.video;
      // A stretch per two cores, at least one (nproc counts the cores this
      // process may use, as sched_getaffinity does).
      cpu_set_t usable;
      CPU_ZERO(&usable);
      ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
      const int jobs = std::max(1, CPU_COUNT(&usable) / 2);
      EXPECT_EQ(log[2], "record --jobs " + std::to_string(jobs) + " " + video + " in " + bin);
      EXPECT_TRUE(fs::exists(video));
      // One line before: where the video goes and about how long it takes;
      // one line after: where it is.
      ASSERT_EQ(said.size(), 2u) << r.out;
      EXPECT_EQ(said[0].rfind(c.first, 0), 0u) << said[0];
      EXPECT_NE(said[0].find(video + ", about "), std::string::npos) << said[0];
      int minutes = 0;
      EXPECT_EQ(sscanf(said[0].c_str() + said[0].find(", about ") + 8, "%d minutes", &minutes), 1) << said[0];
      EXPECT_GT(minutes, 0);
      EXPECT_EQ(said[1], "The video is ready: " + video);
    } else if (c.display == Live) {
      EXPECT_EQ(log[2], "play on :" + std::to_string(display.number) + " (answers) in " + bin);
      EXPECT_EQ(r.out, "");
    } else {
      // Played on a virtual display of the script's own, which it says.
      EXPECT_EQ(log[2].rfind("play on :", 0), 0u) << log[2];
      EXPECT_NE(log[2].find(" (answers) in " + bin), std::string::npos) << log[2];
      ASSERT_EQ(said.size(), 1u) << r.out;
      EXPECT_NE(said[0].find("virtual display"), std::string::npos) << said[0];
    }
    if (!HasFailure()) {
      fs::remove_all(tree);
      fs::remove_all(caller);
    }
  }
  stopVirtualDisplay(display);
}

// The data generator's progress, into a file: a plain line for each part
// written, the last at 100 %. What it writes is the stage's DATA byte for byte.
TEST(DatagenProgress, IntoAFileComesAsAPlainLinePerPart) {
  const std::string here = makeTempDir("datagen_progress");
  RunOptions options;
  options.argv = {ZEPT_DATAGEN_PROGRAM, "--", "DATA"};
  options.workingDirectory = here;
  options.timeoutSeconds = 900;
  RunResult r = runAndWait(options);
  ASSERT_TRUE(r.exited) << describeRun(r);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos);
  std::vector<int> percents;
  for (const std::string& line : lines(r.err)) {
    int percent = -1;
    ASSERT_EQ(sscanf(line.c_str(), "zept_datagen: %d%%,", &percent), 1) << line;
    EXPECT_NE(line.find(" written"), std::string::npos) << line;
    percents.push_back(percent);
  }
  EXPECT_EQ(percents, (std::vector<int>{20, 40, 60, 80, 100})) << r.err;
  EXPECT_NE(r.out.find("DATA tree complete"), std::string::npos) << r.out;

  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(stageDir() + "/DATA")) {
    if (!entry.is_regular_file() || entry.path().filename() == ".complete") continue;
    const std::string relative = fs::relative(entry.path(), stageDir() + "/DATA").string();
    SCOPED_TRACE(relative);
    ++files;
    ASSERT_TRUE(fs::exists(here + "/DATA/" + relative));
    EXPECT_TRUE(readFile(entry.path().string()) == readFile(here + "/DATA/" + relative)) << "the bytes differ";
  }
  EXPECT_GT(files, 10u);
  if (!HasFailure()) fs::remove_all(here);
}
