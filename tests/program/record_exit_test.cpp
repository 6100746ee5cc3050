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

// Ctrl-C at a terminal reaches its whole process group. The recorder's
// tools have groups of their own, so the stop is the recorder's to carry
// out: one line saying so, not first a line that ffmpeg stopped taking
// frames.
TEST(RecordExit, CtrlCAtATerminalSaysOneThing) {
  const RecordRun folder = makeRecorderFolder("record_exit_ctrlc");
  const RunResult run = runScript(
      folder, "setsid ./zept_record --fps 10 --size 64x48 --from 2 --to 100 ../clip.mp4 > /dev/null 2> ../err.txt &"
              " pid=$!\n"
              "n=0; while ! grep -q '%, ' ../err.txt && [ $n -lt 300 ]; do sleep 0.1; n=$((n+1)); done\n"
              "sleep 0.5; kill -INT -$pid; wait $pid; echo $?\n");
  ASSERT_TRUE(run.exited);
  const std::string err = readFile(folder.root + "/err.txt");
  EXPECT_EQ(run.out, "130\n") << err;
  // Its own lines, but for the progress line.
  std::vector<std::string> said;
  std::istringstream lines(err);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("zept_record: ", 0) == 0 && line.find("%, ") == std::string::npos &&
        line.find("reaching") == std::string::npos)
      said.push_back(line);
  EXPECT_EQ(said, std::vector<std::string>{"zept_record: interrupted (Interrupt); unfinished files removed"}) << err;
  EXPECT_EQ(namesContaining(folder.root, "clip.mp4"), std::vector<std::string>{});
  if (!HasFailure()) removeRunFolder(folder.root);
}

// SIGTERM at any moment of a --jobs run (its start, the forks and execs of
// its children, their first frames, the join) is obeyed: every process of
// the run is gone within 2 s and it ends with 143 leaving nothing behind,
// or, when the stop came once the video was complete, with 0 and a whole
// video. The moments are spread over the first 3 s and over the join, the
// end of an unstopped run.
TEST(RecordExit, AStopAtAnyMomentEndsEveryProcessOrLeavesAWholeVideo) {
  const RecordRun folder = makeRecorderFolder("record_exit_moments");
  const std::string command = "./zept_record --fps 10 --size 64x48 --from 2 --to 3 --jobs 4 ../clip.mp4";
  const RunResult timed = runScript(folder, "start=$(date +%s%N); " + command +
                                                " > /dev/null 2>&1; echo $(( ($(date +%s%N) - start) / 1000000 ))");
  ASSERT_TRUE(timed.exited);
  const int whole = std::atoi(timed.out.c_str());
  ASSERT_GT(whole, 0) << timed.out;
  std::string moments;
  for (int i = 0; i < 30; ++i) moments += std::to_string(i * 100) + " ";
  for (int i = 0; i < 10; ++i) moments += std::to_string(std::max(0, whole - 600 + i * 80)) + " ";
  // The processes of the run are those whose command line names its files.
  const std::string script =
      "files=\"$(cd .. && pwd)/clip\"\n"
      "for ms in " + moments + "; do\n"
      "  rm -f ../clip* ../err.txt\n"
      "  " + command + " > /dev/null 2> ../err.txt & pid=$!\n"
      "  sleep $(printf '%d.%03d' $((ms / 1000)) $((ms % 1000))); kill -TERM $pid 2> /dev/null; wait $pid; status=$?\n"
      "  n=0; while pgrep -f \"$files\" > /dev/null && [ $n -lt 20 ]; do sleep 0.1; n=$((n+1)); done\n"
      "  left=$(pgrep -f \"$files\" | wc -l); files_left=$(ls .. | grep -c '^clip')\n"
      "  frames=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets"
      " -of csv=p=0 ../clip.mp4 2> /dev/null || echo none)\n"
      "  echo \"$ms $status $left $files_left $frames $(tail -n 1 ../err.txt | tr ' ' _)\"\n"
      "  pkill -f \"$files\" 2> /dev/null\n"
      "done\n";
  const RunResult run = runScript(folder, script, 900);
  ASSERT_TRUE(run.exited);
  std::istringstream lines(run.out);
  std::string line;
  int stopped = 0, finished = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    int ms = -1, status = -1, left = -1, filesLeft = -1;
    std::string frames, said;
    words >> ms >> status >> left >> filesLeft >> frames >> said;
    SCOPED_TRACE("SIGTERM after " + std::to_string(ms) + " ms: " + line);
    EXPECT_EQ(left, 0) << "a process of the run outlived it by 2 s";
    if (status == 143) {
      ++stopped;
      EXPECT_EQ(filesLeft, 0);
    } else {
      ++finished;
      EXPECT_EQ(status, 0);
      EXPECT_EQ(filesLeft, 1);
      EXPECT_EQ(frames, "10");
    }
  }
  EXPECT_EQ(stopped + finished, 40) << run.out;
  EXPECT_GT(stopped, 20) << run.out;
  if (!HasFailure()) removeRunFolder(folder.root);
}

// ffmpeg keeps taking frames after its own writes fail, so the recorder
// looks at the disk itself: on a disk filled to the last block, with a
// stand-in ffmpeg that only reads its input, the run stops within moments
// with status 1, the last line naming the part and the full disk, its
// progress short of the end.
TEST(RecordExit, AFullDiskIsSeenWhileTheEncoderStillTakesFrames) {
  if (system("unshare -rm true > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no mount namespace of our own here (unshare -rm), so no small file system to fill";
  const RecordRun folder = makeRecorderFolder("record_exit_poll");
  makeDirs(folder.root + "/full");
  const std::string tools = toolsWithFfmpeg("exec cat > /dev/null\n");
  writeFile(folder.root + "/poll.sh",
            "mount -t tmpfs -o size=1m tmpfs ../full || exit\n"
            "dd if=/dev/zero of=../full/filler bs=4k 2> /dev/null\n"
            "PATH='" + tools + "':$PATH ./zept_record --fps 10 --size 64x48 --from 12 --to 60 " + folder.root +
            "/full/clip.mp4 > /dev/null 2> ../err.txt\n"
            "echo $?\n");
  const RunResult run = runScript(folder, "unshare -rm /bin/sh ../poll.sh");
  ASSERT_TRUE(run.exited);
  const std::string err = readFile(folder.root + "/err.txt");
  EXPECT_EQ(run.out, "1\n") << err;
  const size_t end = err.find_last_not_of('\n');
  ASSERT_NE(end, std::string::npos);
  const size_t start = err.rfind('\n', end);
  const std::string last = err.substr(start == std::string::npos ? 0 : start + 1);
  EXPECT_NE(last.find(folder.root + "/full/clip.mp4.partial.mp4"), std::string::npos) << last;
  EXPECT_NE(last.find("the disk is full"), std::string::npos) << last;
  EXPECT_EQ(err.find("100%"), std::string::npos) << "the run went on to its end: " << err;
  if (!HasFailure()) removeRunFolder(folder.root);
  removeRunFolder(tools);
}

namespace {
// How a run that was stopped ended: its status, how long it took, and how
// many of its processes (those whose command line names its files) were
// still there 2 s after it ended.
struct StoppedRun {
  int status = -1, milliseconds = -1, left = -1;
  std::string err;
};
// Runs `environment` ./zept_record `options` ../clip.mp4 in the folder.
StoppedRun runToBeStopped(const RecordRun& folder, const std::string& environment, const std::string& options) {
  const std::string script =
      "files=\"$(cd .. && pwd)/clip\"; start=$(date +%s%N)\n" + environment + " ./zept_record " + options +
      " ../clip.mp4 > /dev/null 2> ../err.txt\n"
      "status=$?; ms=$(( ($(date +%s%N) - start) / 1000000 ))\n"
      "n=0; while pgrep -f \"$files\" > /dev/null && [ $n -lt 20 ]; do sleep 0.1; n=$((n+1)); done\n"
      "echo \"$status $ms $(pgrep -f \"$files\" | wc -l)\"; pkill -f \"$files\"; true\n";
  const RunResult run = runScript(folder, script);
  StoppedRun stopped;
  std::istringstream said(run.out);
  said >> stopped.status >> stopped.milliseconds >> stopped.left;
  stopped.err = readFile(folder.root + "/err.txt");
  return stopped;
}
}  // namespace

// A stop that has come by the time the recorder begins to wait for a tool
// (here sent just after the tool started, the moment a race otherwise has
// to hit) ends the tool and the run at once, as one during the wait does,
// instead of the wait lasting the tool's whole work. The stand-in tools
// dawdle 60 s before they become the real ones; the whole run, recording
// included, must end well before that.
TEST(RecordExit, AStopThatCameBeforeAWaitEndsTheToolAtOnce) {
  // The join's ffmpeg dawdles; the ffprobe of the other folder does.
  const std::string slowJoin =
      toolsWithFfmpeg("case \"$*\" in *concat*) sleep 60;; esac\nexec /usr/bin/ffmpeg \"$@\"\n");
  const std::string slowProbe = makeTempDir("record_tools");
  writeFile(slowProbe + "/ffprobe", "#!/bin/sh\nsleep 60\nexec /usr/bin/ffprobe \"$@\"\n");
  fs::permissions(slowProbe + "/ffprobe", fs::perms::owner_all);
  struct Case {
    const char* name;
    const char* word;   // in the command line of the tool after whose start the stop comes
    const char* jobs;
  };
  const Case cases[] = {
      {"the check of the part", "ffprobe", "1"},
      {"the join", "concat", "1"},
      {"the join of --jobs", "concat", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordRun folder = makeRecorderFolder("record_exit_before_wait");
    const StoppedRun run = runToBeStopped(
        folder,
        "PATH='" + (std::string(c.word) == "ffprobe" ? slowProbe : slowJoin) + "':$PATH LD_PRELOAD='" +
            ZEPT_STOP_MOMENT_LIBRARY + "' ZEPT_STOP_AFTER_SPAWN=" + c.word,
        std::string("--fps 10 --size 64x48 --from 2 --to 3 --jobs ") + c.jobs);
    EXPECT_EQ(run.status, 143) << run.err;
    EXPECT_LT(run.milliseconds, 30000) << "the wait lasted the tool's work";
    EXPECT_EQ(run.left, 0) << "a tool of the run outlived it";
    EXPECT_NE(run.err.find("interrupted (Terminated)"), std::string::npos) << run.err;
    EXPECT_EQ(namesContaining(folder.root, "clip.mp4"), std::vector<std::string>{});
    if (!HasFailure()) removeRunFolder(folder.root);
  }
  removeRunFolder(slowJoin);
  removeRunFolder(slowProbe);
}

// A child of --jobs that is asked to stop between its fork and its exec
// (here it asks its parent itself, which passes the stop on once) ends
// then, as the program it is about to become would, instead of the stop
// falling to a flag that exec wipes and the child recording its whole
// stretch.
TEST(RecordExit, AJobStoppedBeforeItBecomesTheProgramEnds) {
  const RecordRun folder = makeRecorderFolder("record_exit_before_exec");
  const StoppedRun run =
      runToBeStopped(folder, "LD_PRELOAD='" + std::string(ZEPT_STOP_MOMENT_LIBRARY) + "' ZEPT_STOP_BEFORE_EXEC=1",
                     "--fps 10 --size 64x48 --from 2 --to 185 --jobs 2");
  EXPECT_EQ(run.status, 143) << run.err;
  EXPECT_LT(run.milliseconds, 15000) << "a child recorded on after the stop";
  EXPECT_EQ(run.left, 0);
  EXPECT_EQ(namesContaining(folder.root, "clip.mp4"), std::vector<std::string>{});
  if (!HasFailure()) removeRunFolder(folder.root);
}
