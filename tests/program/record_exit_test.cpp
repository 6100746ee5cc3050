// How a recording ends: the demo's end, --to, a failure and a signal all
// release the headless context and leave without the C library's exit
// handlers; a signal during the join leaves no file and no ffmpeg behind; the
// jobs of --jobs are stretch runs of the program that die with their parent;
// a full disk stops the run at once, naming the file, keeping finished frames.
#include "record_support.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// A run folder with the recorder and the stage's DATA, made by a run that
// only prints the scenes.
RecordRun makeRecorderFolder(const char* tag) { return runRecorder(tag, {"--print-scenes"}, "", true, 30); }

// A shell script run in the folder's bin/ (the recorder is ./zept_record there).
RunResult runScript(const RecordRun& folder, const std::string& script, double timeoutSeconds = 300) {
  RunOptions options;
  options.argv = {"/bin/sh", "-c", script};
  options.workingDirectory = folder.root + "/bin";
  options.timeoutSeconds = timeoutSeconds;
  return runAndWait(options);
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> namesContaining(const std::string& folder, const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& name : namesIn(folder))
    if (fs::path(name).filename().string().find(part) != std::string::npos) found.push_back(name);
  return found;
}

// A folder holding a stand-in ffmpeg (and the real ffprobe), first on PATH.
std::string toolsWithFfmpeg(const std::string& script) {
  const std::string tools = makeTempDir("record_exit_tools");
  writeFile(tools + "/ffmpeg", "#!/bin/sh\n" + script);
  fs::permissions(tools + "/ffmpeg", fs::perms::owner_all);
  return tools;
}

bool processExists(const std::string& pidText) {
  const std::string pid = pidText.substr(0, pidText.find('\n'));
  return !pid.empty() && fs::exists("/proc/" + pid);
}
}  // namespace

TEST(RecordExit, EveryEndReleasesTheContextAndSkipsTheExitHandlers) {
  const std::string failing = toolsWithFfmpeg("echo 'ffmpeg stand-in: refusing' >&2; exit 1\n");
  struct Case {
    const char* name;
    std::string command;   // after "./zept_record"; the script ends with "status N"
    int status;
    const char* says;      // a part of stderr
  };
  const Case cases[] = {
      {"the demo's end", "--fps 2 --size 64x48 --from 195 ../frames", 0, ""},
      {"--to", "--fps 10 --size 64x48 --to 0.5 ../frames", 0, ""},
      {"a failure", "--fps 10 --size 64x48 --to 5 ../clip.mp4", 1, "ffmpeg stopped taking frames"},
      {"a signal", "--fps 10 --size 64x48 ../clip.mp4", 143, "interrupted (Terminated)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordRun folder = makeRecorderFolder("record_exit_ends");
    const std::string log = folder.root + "/exit.log";
    const bool signal = c.status == 143, failure = c.status == 1;
    std::string script = std::string("export LD_PRELOAD='") + ZEPT_EXIT_LOG_LIBRARY + "' ZEPT_EXIT_LOG='" + log + "'\n";
    if (failure) script += "export PATH='" + failing + "':$PATH\n";
    script += "./zept_record " + c.command + " > ../out.txt 2> ../err.txt & pid=$!\n";
    if (signal) script += "sleep 4; kill -TERM $pid\n";
    script += "wait $pid; echo \"status $?\"; echo $pid\n";
    const RunResult run = runScript(folder, script);
    ASSERT_TRUE(run.exited);
    std::istringstream said(run.out);
    std::string word, pid;
    int status = -1;
    said >> word >> status >> pid;
    const std::string err = readFile(folder.root + "/err.txt");
    EXPECT_EQ(status, c.status) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    // The context went before the process, and exit() never ran.
    EXPECT_EQ(readFile(log), pid + " eglDestroyContext\n" + pid + " eglTerminate\n");
    if (c.status == 0 && std::string(c.name) == "the demo's end")
      EXPECT_NE(readFile(folder.root + "/out.txt").find("Program lez"), std::string::npos);
    EXPECT_EQ(namesContaining(folder.root, ".partial"), std::vector<std::string>{});
    if (!HasFailure()) removeRunFolder(folder.root);
  }
  removeRunFolder(failing);
}

// The join of the parts runs ffmpeg for seconds on a long video: a SIGTERM
// then ends it, removes its list and its half-written video, and the run ends
// at once with 143. The stand-in ffmpeg stalls in the join and says its pid.
TEST(RecordExit, ASignalDuringTheJoinLeavesNoFileAndNoFfmpeg) {
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string(jobs) + " jobs");
    const RecordRun folder = makeRecorderFolder("record_exit_join");
    const std::string joinPid = folder.root + "/join.pid";
    const std::string tools = toolsWithFfmpeg("case \"$*\" in *concat*) echo $$ > '" + joinPid +
                                              "'; exec sleep 120;; esac\nexec /usr/bin/ffmpeg \"$@\"\n");
    const std::string script =
        "export PATH='" + tools + "':$PATH\n./zept_record --fps 10 --size 64x48 --from 2 --to 3 --jobs " + jobs +
        " ../clip.mp4 > /dev/null 2> ../err.txt & pid=$!\n"
        "n=0; while [ ! -s '" + joinPid + "' ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n"
        "start=$(date +%s%N); kill -TERM $pid; wait $pid; status=$?\n"
        "echo \"status $status ms $(( ($(date +%s%N) - start) / 1000000 ))\"\n";
    const RunResult run = runScript(folder, script);
    ASSERT_TRUE(run.exited);
    std::istringstream said(run.out);
    std::string word;
    int status = -1, milliseconds = -1;
    said >> word >> status >> word >> milliseconds;
    EXPECT_EQ(status, 143) << run.out << readFile(folder.root + "/err.txt");
    EXPECT_LT(milliseconds, 3000);
    EXPECT_FALSE(processExists(readFile(joinPid))) << "the join's ffmpeg runs on";
    EXPECT_EQ(namesContaining(folder.root, "clip.mp4"), std::vector<std::string>{});
    if (!HasFailure()) removeRunFolder(folder.root);
    removeRunFolder(tools);
  }
}

// The children of --jobs are the program itself with --stretch K/N and their
// renderer threads in LP_NUM_THREADS; a parent killed outright (no chance to
// stop them) takes them along, and each removes its unfinished part.
TEST(RecordExit, JobsAreStretchRunsOfTheProgramAndDieWithTheirParent) {
  const RecordRun folder = makeRecorderFolder("record_exit_jobs");
  const std::string script =
      "LP_NUM_THREADS=2 ./zept_record --fps 10 --size 64x48 --from 20 --to 120 --jobs 2 '" + folder.root + "/clip.mp4' "
      "> /dev/null 2>&1 & pid=$!\n"
      "n=0; while [ \"$(pgrep -P $pid | wc -l)\" -lt 2 ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n+1)); done\n"
      "sleep 2\n"
      "for child in $(pgrep -P $pid); do tr '\\0' ' ' < /proc/$child/cmdline; echo;"
      " tr '\\0' '\\n' < /proc/$child/environ | grep '^LP_NUM_THREADS='; done\n"
      "children=$(pgrep -P $pid | tr '\\n' ' ')\n"
      "kill -KILL $pid; n=0\n"
      "while [ $n -lt 50 ]; do left=0; for c in $children; do [ -d /proc/$c ] && left=1; done;"
      " [ $left -eq 0 ] && break; sleep 0.1; n=$((n+1)); done\n"
      "echo \"left $left after $n\"\n";
  const RunResult run = runScript(folder, script);
  ASSERT_TRUE(run.exited);
  const std::string out = run.out;
  for (const char* stretch : {"1/2", "2/2"}) {
    const std::string line = std::string("zept_record --fps 10 --size 64x48 --from 20 --to 120 --stretch ") +
                             stretch + " " + folder.root + "/clip.mp4.part-" + stretch[0] + "-of-2.mp4 \n";
    EXPECT_NE(out.find(line), std::string::npos) << out;
  }
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5) << out;
  EXPECT_NE(out.find("LP_NUM_THREADS=1\nzept"), std::string::npos) << out;
  EXPECT_NE(out.find("left 0 after"), std::string::npos) << out;
  // The killed parent cleans nothing up; its children did.
  sleep(1);
  EXPECT_EQ(namesContaining(folder.root, "clip.mp4"), std::vector<std::string>{});
  if (!HasFailure()) removeRunFolder(folder.root);
}

// A file system that fills up mid-run (a small tmpfs in a mount namespace of
// the test's own): the run stops at the first write that fails, with status
// 1 and one line naming the file and that the disk is full; pictures already
// written stay whole, and nothing half-written stays.
TEST(RecordExit, AFullDiskStopsTheRunNamingTheFile) {
  if (system("unshare -rm true > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no mount namespace of our own here (unshare -rm), so no small file system to fill";
  struct Case {
    const char* name;
    std::string size;      // of the tmpfs
    std::string options;
    std::string output;    // inside the tmpfs
    const char* names;     // the file the message names
  };
  const Case cases[] = {
      {"PNG frames", "300k", "--fps 10 --size 64x48 --to 8", "frames", "/full/frames/0"},
      // ffmpeg keeps the last of the frames and the index for its end, and
      // ends with status 0 when they do not fit.
      {"a video whose end does not fit", "48k", "--fps 10 --size 320x240 --from 12 --to 20", "clip.mp4",
       "/full/clip.mp4.partial.mp4"},
      {"a video that outgrows the disk", "48k", "--fps 10 --size 320x240 --from 12 --to 40", "clip.mp4",
       "/full/clip.mp4.partial.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordRun folder = makeRecorderFolder("record_exit_full");
    makeDirs(folder.root + "/full");
    const std::string script =
        "unshare -rm /bin/sh -c 'mount -t tmpfs -o size=" + c.size + " tmpfs ../full && ./zept_record " + c.options +
        " " + folder.root + "/full/" + c.output + " > /dev/null 2> ../err.txt; echo \"status $?\"; ls -a ../full ../full/" +
        c.output + " 2>/dev/null | grep -c -e .writing -e .partial -e .joining; ls ../full/" + c.output +
        " 2>/dev/null | grep -c png; for f in ../full/" + c.output + "/*.png; do [ -f \"$f\" ] && last=$f; done;"
        " [ -n \"$last\" ] && cp \"$last\" ../last.png; true'\n";
    const RunResult run = runScript(folder, script);
    ASSERT_TRUE(run.exited);
    std::istringstream said(run.out);
    std::string word;
    int status = -1, unfinished = -1, pictures = -1;
    said >> word >> status >> unfinished >> pictures;
    const std::string err = readFile(folder.root + "/err.txt");
    EXPECT_EQ(status, 1) << err;
    EXPECT_EQ(unfinished, 0) << run.out;
    // The last line is the recorder's own (ffmpeg's and the progress lines come before).
    const size_t end = err.find_last_not_of('\n');
    ASSERT_NE(end, std::string::npos);
    const size_t start = err.rfind('\n', end);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    const std::string line = err.substr(from, end - from + 1);
    EXPECT_NE(line.find(folder.root + c.names), std::string::npos) << line;
    EXPECT_NE(line.find("the disk is full (No space left on device)"), std::string::npos) << line;
    if (c.output == "frames") {
      EXPECT_GT(pictures, 5) << "no frame was finished before the disk filled";
      const Picture last = loadPicture(folder.root + "/last.png");
      EXPECT_EQ(last.width, 64);
      EXPECT_EQ(last.height, 48);
    }
    if (!HasFailure()) removeRunFolder(folder.root);
  }
}
