// Nothing finished is thrown away: a joined video is read back before it
// takes OUTPUT's name, a join that fails keeps the recorded parts and says
// the command that joins them once the cause is mended, finished files reach
// the disk before their names do, and the tools the recorder starts hold no
// descriptor but their own.
#include "record_support.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// The last line of a text.
std::string lastLine(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The command a failed join's line gives for joining the kept parts.
std::string keptJoinCommand(const std::string& line) {
  const std::string before = " kept: ", after = " joins ";
  const size_t from = line.find(before);
  const size_t to = line.rfind(after);
  if (from == std::string::npos || to == std::string::npos || to < from) return "";
  return line.substr(from + before.size(), to - from - before.size());
}

// The parts a run of --jobs `jobs` (1: a single run) leaves beside OUTPUT.
std::vector<std::string> partsOf(const std::string& output, int jobs) {
  if (jobs == 1) return {output + ".part.mp4"};
  std::vector<std::string> parts;
  for (int k = 1; k <= jobs; ++k)
    parts.push_back(output + ".part-" + std::to_string(k) + "-of-" + std::to_string(jobs) + ".mp4");
  return parts;
}

bool hasSound(const std::string& video) {
  return commandOutput("ffprobe -v error -select_streams a -show_entries stream=codec_type -of csv=p=0 '" + video +
                       "'") == "audio\n";
}
}  // namespace

// ffmpeg can end a join with status 0 and a file that is not whole (here a
// stand-in cuts what it wrote): the file is read back, and the run fails
// with status 1, no OUTPUT, every part kept, and one line whose command
// joins them with the real ffmpeg.
TEST(RecordKeep, AJoinThatEndsWellWithACutFileKeepsThePartsForTheCommandItGives) {
  const std::string tools = toolsWithFfmpeg(
      "case \"$*\" in *concat*) /usr/bin/ffmpeg \"$@\" || exit $?; for last; do :; done;"
      " truncate -s $(( $(stat -c %s \"$last\") * 2 / 5 )) \"$last\" || exit 9; exit 0;; esac\nexec /usr/bin/ffmpeg \"$@\"\n");
  for (int jobs : {1, 2}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    const RecordRun folder = makeRecorderFolder("record_keep_cut");
    const std::string output = folder.root + "/clip.mp4";
    const RunResult run = runScript(folder, "PATH='" + tools + "':$PATH ./zept_record --fps 10 --size 64x48 --from 2 "
                                            "--to 4 --jobs " + std::to_string(jobs) + " ../clip.mp4 > /dev/null 2> ../err.txt;"
                                            " echo $?");
    ASSERT_TRUE(run.exited);
    const std::string err = readFile(folder.root + "/err.txt");
    EXPECT_EQ(run.out, "1\n") << err;
    const std::string line = lastLine(err);
    EXPECT_NE(line.find("the joined file"), std::string::npos) << line;
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(namesContaining(folder.root, ".joining"), std::vector<std::string>{});
    long frames = 0;
    for (const std::string& part : partsOf(output, jobs)) frames += videoFrames(part);
    EXPECT_EQ(frames, 20) << "the parts are not all there and whole";
    const std::string command = keptJoinCommand(line);
    ASSERT_NE(command.find("--join"), std::string::npos) << line;
    const RunResult joined = runScript(folder, command);
    ASSERT_TRUE(joined.exited);
    EXPECT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(videoFrames(output), 20);
    EXPECT_TRUE(hasSound(output));
    if (!HasFailure()) removeRunFolder(folder.root);
  }
  removeRunFolder(tools);
}

// The join needs as much room again as the parts: on a disk that holds the
// parts but not the joined video the run fails with status 1, the parts
// stay whole, and once there is room the command the line gives makes the
// video.
TEST(RecordKeep, AJoinOntoAFullDiskKeepsThePartsUntilThereIsRoom) {
  if (system("unshare -rm true > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no mount namespace of our own here (unshare -rm), so no small file system to fill";
  for (int jobs : {1, 2}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    const RecordRun folder = makeRecorderFolder("record_keep_full");
    makeDirs(folder.root + "/full");
    const std::string options = "--fps 10 --size 320x240 --from 12 --to 20 --jobs " + std::to_string(jobs);
    // The same recording on a roomy disk says how large the joined video is;
    // the small disk holds a third more: the parts fit, the join does not.
    const RunResult sized = runScript(folder, "./zept_record " + options + " ../sizing.mp4 > /dev/null 2>&1; "
                                              "stat -c %s ../sizing.mp4");
    ASSERT_TRUE(sized.exited);
    const long joinedSize = std::atol(sized.out.c_str());
    ASSERT_GT(joinedSize, 0) << sized.out;
    const std::string output = folder.root + "/full/clip.mp4";
    std::string script = "mount -t tmpfs -o size=" + std::to_string(joinedSize * 4 / 3) + " tmpfs ../full || exit\n"
                         "./zept_record " + options + " " + output + " > /dev/null 2> ../err.txt\n"
                         "echo \"status $?\"\n";
    for (const std::string& part : partsOf(output, jobs))
      script += "ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets "
                "-of csv=p=0 " + part + " | sed 's/^/part /'\n";
    script += "ls ../full | sed 's/^/left /'\n"
              "mount -o remount,size=64m ../full\n"
              "command=$(tail -n 1 ../err.txt | sed -n 's/.* kept: \\(.*\\) joins .*/\\1/p')\n"
              "sh -c \"$command\" > /dev/null 2> ../join-err.txt; echo \"joined $?\"\n"
              "ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets "
              "-of csv=p=0 " + output + " | sed 's/^/output /'\n";
    writeFile(folder.root + "/full-disk.sh", script);
    const RunResult run = runScript(folder, "unshare -rm /bin/sh ../full-disk.sh");
    ASSERT_TRUE(run.exited);
    const std::string err = readFile(folder.root + "/err.txt");
    std::istringstream said(run.out);
    std::string word, value;
    int status = -1, joined = -1;
    long partFrames = 0, outputFrames = -1;
    std::vector<std::string> left;
    while (said >> word >> value) {
      if (word == "status") status = std::stoi(value);
      else if (word == "part") partFrames += std::stol(value);
      else if (word == "left") left.push_back(value);
      else if (word == "joined") joined = std::stoi(value);
      else if (word == "output") outputFrames = std::stol(value);
    }
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(lastLine(err).find("the disk is full"), std::string::npos) << err;
    EXPECT_EQ(partFrames, 80) << "the parts are not all there and whole: " << run.out;
    std::vector<std::string> expectedLeft;
    for (const std::string& part : partsOf(output, jobs)) expectedLeft.push_back(fs::path(part).filename().string());
    std::sort(expectedLeft.begin(), expectedLeft.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expectedLeft) << "only the parts stay, no OUTPUT and nothing half written";
    EXPECT_EQ(joined, 0) << readFile(folder.root + "/join-err.txt");
    EXPECT_EQ(outputFrames, 80);
    if (!HasFailure()) removeRunFolder(folder.root);
  }
}

// A tool holds what it is given (its input, output, messages and the
// chapters on descriptor 3) and nothing of the recorder's: no frame log, no
// spare /dev/null of a --jobs child, nothing the recorder was handed. A
// stand-in ffmpeg lists its descriptors before it becomes the real one.
TEST(RecordKeep, ToolsHoldOnlyTheDescriptorsTheyAreGiven) {
  struct Case {
    const char* name;
    std::string options;
    int encoders;
  };
  const Case cases[] = {
      {"a single run with a frame log", "--frame-log ../frames.log ../clip.mp4", 1},
      {"two jobs", "--jobs 2 ../clip.mp4", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordRun folder = makeRecorderFolder("record_keep_fds");
    const std::string lists = folder.root + "/fds";
    makeDirs(lists);
    const std::string tools =
        toolsWithFfmpeg("( exec ls -l /proc/self/fd > '" + lists + "/'$$ 2>&1 )\nexec /usr/bin/ffmpeg \"$@\"\n");
    const RunResult run = runScript(folder, "PATH='" + tools + "':$PATH ./zept_record --fps 10 --size 64x48 --from 2 "
                                            "--to 3 " + c.options + " > /dev/null 2> ../err.txt; echo $?");
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.out, "0\n") << readFile(folder.root + "/err.txt");
    int listed = 0;
    for (const auto& entry : fs::directory_iterator(lists)) {
      ++listed;
      std::istringstream listing(readFile(entry.path().string()));
      std::set<int> held;
      std::string line;
      while (std::getline(listing, line)) {
        const size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        // The shell running the stand-in holds its script, and ls its folder of descriptors.
        const std::string target = line.substr(arrow + 4);
        if (target == tools + "/ffmpeg" || target.rfind("/proc/", 0) == 0) continue;
        const size_t number = line.rfind(' ', arrow - 1);
        held.insert(std::stoi(line.substr(number + 1, arrow - number - 1)));
      }
      EXPECT_EQ(held, (std::set<int>{0, 1, 2, 3})) << readFile(entry.path().string());
    }
    // Every part's encoder and the join.
    EXPECT_EQ(listed, c.encoders + 1);
    if (!HasFailure()) removeRunFolder(folder.root);
    removeRunFolder(tools);
  }
}

// Every file the recorder finishes is flushed to the disk before it takes
// its name, and the folder after, so that a power cut after the run said it
// was done cannot leave an empty still or video under its name.
TEST(RecordKeep, FinishedFilesReachTheDiskBeforeTheirNames) {
  struct Case {
    const char* name;
    std::string options;
    int renames;   // at least
  };
  const Case cases[] = {
      {"stills", "--to 3 --still 1 --still 2 ../stills", 2},
      {"a video", "--from 2 --to 3 ../clip.mp4", 2},        // the part, then the joined video
      {"a stretch", "--from 2 --to 3 --stretch 2/2 ../part.mp4", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordRun folder = makeRecorderFolder("record_keep_sync");
    const std::string log = folder.root + "/sync.log";
    const RunResult run = runScript(folder, std::string("LD_PRELOAD='") + ZEPT_SYNC_LOG_LIBRARY + "' ZEPT_SYNC_LOG='" +
                                                log + "' ./zept_record --fps 10 --size 64x48 " + c.options +
                                                " > /dev/null 2> ../err.txt; echo $?");
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.out, "0\n") << readFile(folder.root + "/err.txt");
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    std::istringstream lines(readFile(log));
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string what, path;
      std::vector<std::string> paths;
      words >> what;
      while (words >> path) paths.push_back(path);
      calls.push_back({what, paths});
    }
    int renames = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].first != "rename" || calls[i].second.size() != 2) continue;
      ++renames;
      // The recorder names OUTPUT as it was given (bin/../clip.mp4), a flushed descriptor without the "..".
      const std::string from = fs::path(calls[i].second[0]).lexically_normal().string();
      const std::string to = fs::path(calls[i].second[1]).lexically_normal().string();
      const std::string folderOfTo = fs::path(to).parent_path().string();
      bool before = false, after = false;
      for (size_t j = 0; j < i; ++j) before = before || (calls[j].first == "fsync" && calls[j].second[0] == from);
      // (a flushed path is what the descriptor's link names: already plain)
      for (size_t j = i + 1; j < calls.size(); ++j)
        after = after || (calls[j].first == "fsync" && calls[j].second[0] == folderOfTo);
      EXPECT_TRUE(before) << from << " was not flushed before it took the name " << to;
      EXPECT_TRUE(after) << "the folder " << folderOfTo << " was not flushed after " << to << " took its name";
    }
    EXPECT_GE(renames, c.renames) << readFile(log);
    if (!HasFailure()) removeRunFolder(folder.root);
  }
}
