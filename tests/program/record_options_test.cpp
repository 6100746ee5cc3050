// The recorder's command line: malformed options, a missing ffmpeg and an
// output that cannot be written all end the run before the first picture,
// with a message that names the problem and a non-zero status.
#include "record_support.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {
struct BadLine {
  const char* name;
  std::vector<std::string> args;   // OUTPUT, when there is one, is among them (inside bin/)
  const char* message;             // a part of what stderr must say
};

bool anyFileNamed(const std::string& folder, const std::string& part) {
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename().string().find(part) != std::string::npos) return true;
  return false;
}

// The names in a folder, sorted; none when there is no folder.
std::vector<std::string> fileNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(folder, missing)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string decimals(double seconds, int places) {
  char text[32];
  snprintf(text, sizeof text, "%.*f", places, seconds);
  return text;
}
}  // namespace

TEST(RecordOptions, MalformedLinesEndWithAMessageBeforeAnythingRuns) {
  const BadLine cases[] = {
      {"fps zero", {"--fps", "0", "out.mp4"}, "--fps"},
      {"fps not a number", {"--fps", "12x", "out.mp4"}, "--fps"},
      {"fps without value", {"out.mp4", "--fps"}, "--fps needs a value"},
      {"size without height", {"--size", "320", "out.mp4"}, "--size"},
      {"size zero", {"--size", "0x240", "out.mp4"}, "--size"},
      {"size trailing letters", {"--size", "320x240px", "out.mp4"}, "--size"},
      {"odd size for a video", {"--size", "321x240", "out.mp4"}, "even"},
      {"negative from", {"--from", "-1", "out.mp4"}, "--from"},
      {"to before from", {"--from", "6", "--to", "5", "out.mp4"}, "--to must come after --from"},
      {"to equal to from", {"--from", "2", "--to", "2", "out.mp4"}, "--to must come after --from"},
      // Both inside one frame time (frames at 2.0 and 2.1 s): nothing to record.
      {"to within the frame of from, video", {"--fps", "10", "--from", "2.01", "--to", "2.05", "out.mp4"},
       "holds no frame"},
      {"to within the frame of from, folder", {"--fps", "10", "--from", "2.01", "--to", "2.1", "frames"},
       "holds no frame"},
      {"jobs zero", {"--jobs", "0", "out.mp4"}, "--jobs"},
      {"jobs negative", {"--jobs", "-2", "out.mp4"}, "--jobs"},
      {"jobs not a number", {"--jobs", "two", "out.mp4"}, "--jobs"},
      {"jobs without value", {"out.mp4", "--jobs"}, "--jobs needs a value"},
      {"more jobs than frames", {"--fps", "10", "--from", "1", "--to", "1.3", "--jobs", "4", "frames"},
       "more jobs than the range has frames (3)"},
      {"jobs from after the demo's end", {"--from", "500", "--jobs", "2", "out.mp4"}, "lies at or past the demo's end"},
      {"jobs and a stretch", {"--jobs", "2", "--stretch", "1/2", "out.mp4"}, "do not go together"},
      {"jobs with a frame log", {"--jobs", "2", "--frame-log", "f.log", "out.mp4"}, "--frame-log measures one"},
      {"stretch past its count", {"--stretch", "3/2", "out.mp4"}, "--stretch takes K/N"},
      {"stretch zero", {"--stretch", "0/2", "out.mp4"}, "--stretch takes K/N"},
      {"stretch without a count", {"--stretch", "2", "out.mp4"}, "--stretch takes K/N"},
      {"more stretches than frames", {"--fps", "10", "--to", "0.2", "--stretch", "1/3", "out.mp4"},
       "more stretches than"},
      {"join without parts", {"--join", "all.mp4"}, "--join needs the parts"},
      {"join into a folder", {"--join", "all", "p1.mp4"}, "must end in .mp4"},
      {"join with a recording option", {"--fps", "10", "--join", "all.mp4", "p1.mp4"}, "--join takes only"},
      {"join over a part", {"--join", "p1.mp4", "p1.mp4"}, "would write over"},
      {"still not a time", {"--still", "soon", "stills"}, "--still"},
      {"still outside the stretch", {"--to", "4", "--still", "5", "stills"}, "outside"},
      {"still at --to", {"--fps", "10", "--to", "1", "--still", "1", "stills"}, "outside"},
      {"still before --from", {"--fps", "10", "--from", "1", "--still", "0.95", "stills"}, "outside"},
      // The demo's end is counted before anything runs: moments past it are
      // refused at once instead of after the whole show.
      {"still past the demo's end", {"--fps", "2", "--still", "1", "--still", "500", "stills"},
       "--still 500 lies past the demo's end at"},
      {"video from after the demo's end", {"--fps", "2", "--from", "500", "late.mp4"},
       "--from 500 lies at or past the demo's end at"},
      // Times too large for a frame number are past the end too, not frame 0.
      {"video from far past the demo's end", {"--from", "1e20", "late.mp4"},
       "--from 1e+20 lies at or past the demo's end at"},
      {"still far past the demo's end", {"--still", "1e20", "stills"}, "--still 1e+20 lies past the demo's end at"},
      {"still past what a double holds", {"--still", "1e400", "stills"}, "lies past the demo's end at"},
      {"from infinite", {"--from", "inf", "out.mp4"}, "--from takes a time in seconds (0 or more), not 'inf'"},
      {"to not a number", {"--to", "nan", "out.mp4"}, "--to takes a time in seconds (0 or more), not 'nan'"},
      {"still with a video", {"--still", "3", "out.mp4"}, "must not end in .mp4"},
      {"still with a video in capitals", {"--still", "3", "out.MP4"}, "must not end in .mp4"},
      {"video in another container", {"clip.mkv"}, "videos only as .mp4"},
      {"another container in capitals", {"--to", "1", "clip.WebM"}, "videos only as .mp4"},
      {"seed negative", {"--seed", "-2", "out.mp4"}, "--seed"},
      {"stages without a still", {"--stages", "stills"}, "--stages saves the stages of --still frames"},
      {"unknown option", {"--speed", "2", "out.mp4"}, "unknown option --speed"},
      {"no output", {"--fps", "10"}, "no OUTPUT"},
      {"two outputs", {"a.mp4", "b.mp4"}, "more than one OUTPUT"},
  };
  for (const BadLine& c : cases) {
    SCOPED_TRACE(c.name);
    RecordRun run = runRecorder("record_options", c.args, "", false, 30);
    ASSERT_TRUE(run.result.exited);
    // A mistake in the line: status 2 and the problem in one line.
    EXPECT_EQ(run.result.status, 2);
    EXPECT_NE(run.result.err.find(c.message), std::string::npos) << run.result.err;
    EXPECT_EQ(std::count(run.result.err.begin(), run.result.err.end(), '\n'), 1) << run.result.err;
    // Nothing of the program ran: no banner, no picture, no half-made video.
    EXPECT_EQ(run.result.out, "");
    EXPECT_FALSE(anyFileNamed(run.root, ".mp4")) << run.root;
    EXPECT_FALSE(anyFileNamed(run.root, ".png")) << run.root;
    if (!HasFailure()) removeRunFolder(run.root);
  }
}

TEST(RecordOptions, HelpListsEveryOptionAndEndsWell) {
  RecordRun run = runRecorder("record_help", {"--help"}, "ignored.mp4", false, 30);
  ASSERT_TRUE(run.result.exited);
  EXPECT_EQ(run.result.status, 0);
  for (const char* option : {"--fps", "--size", "--from", "--to", "--still", "--seed", "--stages", "--draw-all",
                             "--frame-log", "--print-scenes", "--jobs", "--stretch K/N", "--join OUTPUT.mp4 PART",
                             "--help", "OUTPUT"})
    EXPECT_NE(run.result.out.find(option), std::string::npos) << option;
  removeRunFolder(run.root);
}

TEST(RecordOptions, VideoWithoutFfmpegOnThePathIsRefused) {
  // A PATH with the usual tools but without ffmpeg: a folder of links to a few.
  const std::string tools = makeTempDir("record_path");
  for (const char* tool : {"sh", "ls", "cat"}) fs::create_symlink(std::string("/bin/") + tool, tools + "/" + tool);
  RecordRun run = runRecorder("record_noffmpeg", {"--to", "1"}, "out.mp4", true, 30, {"PATH=" + tools});
  ASSERT_TRUE(run.result.exited);
  EXPECT_EQ(run.result.status, 1);
  EXPECT_NE(run.result.err.find("ffmpeg is not on the PATH"), std::string::npos) << run.result.err;
  EXPECT_FALSE(fs::exists(run.output));
  EXPECT_FALSE(anyFileNamed(run.root, ".partial"));
  // Stills need no ffmpeg.
  RecordRun stills = runRecorder("record_noffmpeg", {"--fps", "10", "--size", "64x48", "--to", "0.3", "--still", "0.2"},
                                 "stills", true, 120, {"PATH=" + tools});
  ASSERT_TRUE(stills.result.exited);
  EXPECT_EQ(stills.result.status, 0) << stills.result.err;
  EXPECT_TRUE(fs::exists(stills.output + "/" + stillName(0.2)));
  if (!HasFailure()) {
    removeRunFolder(run.root);
    removeRunFolder(stills.root);
  }
  removeRunFolder(tools);
}

TEST(RecordOptions, OutputThatCannotBeWrittenIsRefused) {
  struct Case {
    const char* name;
    std::string output;   // inside the run folder
    const char* message;
  };
  const Case cases[] = {
      {"video in a missing folder", "missing/folder/out.mp4", "cannot write"},
      {"stills below a file", "bin/zept_record/stills", "cannot make the folder"},
      {"stills into a file", "bin/zept_record", "is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordRun run = runRecorder("record_unwritable", {"--to", "1"}, c.output, true, 30);
    ASSERT_TRUE(run.result.exited);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_NE(run.result.err.find(c.message), std::string::npos) << run.result.err;
    EXPECT_EQ(run.result.out, "");
    if (!HasFailure()) removeRunFolder(run.root);
  }
}

// The shortest range holds one frame: --to one frame time after --from
// keeps exactly the frame at --from, in a folder or a video.
TEST(RecordOptions, TheShortestRangeRecordsItsOneFrame) {
  struct Case {
    const char* output;
    bool video;
  };
  for (const Case& c : {Case{"frames", false}, Case{"one.mp4", true}}) {
    SCOPED_TRACE(c.output);
    RecordRun run = runRecorder("record_one_frame", {"--fps", "10", "--size", "64x48", "--from", "2", "--to", "2.1"},
                                c.output, false, 120);
    ASSERT_TRUE(run.result.exited);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    if (c.video) {
      EXPECT_TRUE(fs::exists(run.output));
    } else {
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(run.output)) names.push_back(entry.path().filename().string());
      EXPECT_EQ(names, std::vector<std::string>{stillName(2)});
    }
    if (!HasFailure()) removeRunFolder(run.root);
  }
}

// A still at a --from that falls between two frames shows the frame before
// --from: it is recorded, in one process or in jobs, not skipped.
TEST(RecordOptions, AStillAtAFromBetweenFramesIsRecorded) {
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string(jobs) + " jobs");
    RecordRun run = runRecorder("record_still_from",
                                {"--fps", "10", "--size", "64x48", "--from", "0.05", "--to", "1", "--still", "0.05",
                                 "--still", "0.5", "--jobs", jobs},
                                "stills", false, 120);
    ASSERT_TRUE(run.result.exited);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(run.output)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{stillName(0.05), stillName(0.5)}));
    if (!HasFailure()) removeRunFolder(run.root);
  }
}

// The demo's last frame, as the recorder counts it: a still at a --from
// between its start and the demo's end shows it; a range from there has no
// frame to begin with; a --to far past the end (past what a frame number
// holds) records to the end like any --to past it.
TEST(RecordOptions, TheLastFrameIsKeptOrRefusedAsItsTimesAllow) {
  // Where the demo ends at 10 frames per second, from the recorder's own refusal.
  RecordRun probe = runRecorder("record_last_frame", {"--fps", "10", "--from", "100000"}, "frames", false, 30);
  const std::string ending = "demo's end at ";
  const size_t at = probe.result.err.find(ending);
  ASSERT_NE(at, std::string::npos) << probe.result.err;
  const long endFrame = std::lround(std::stod(probe.result.err.substr(at + ending.size())) * 10);
  removeRunFolder(probe.root);
  const double lastStart = double(endFrame - 1) / 10, inside = (double(endFrame) - 0.5) / 10;
  const std::string lastText = decimals(lastStart, 1), insideText = decimals(inside, 2);

  RecordRun still = runRecorder("record_last_frame",
                                {"--fps", "10", "--size", "64x48", "--from", insideText, "--still", insideText},
                                "stills", true, 300);
  ASSERT_TRUE(still.result.exited);
  EXPECT_EQ(still.result.status, 0) << still.result.err;
  EXPECT_EQ(fileNames(still.output), std::vector<std::string>{stillName(inside)});

  RecordRun range = runRecorder("record_last_frame", {"--fps", "10", "--size", "64x48", "--from", insideText},
                                "frames", true, 30);
  ASSERT_TRUE(range.result.exited);
  EXPECT_EQ(range.result.status, 2);
  EXPECT_NE(range.result.err.find("--from " + insideText + " lies inside the demo's last frame, from " + lastText +
                                  " s"),
            std::string::npos)
      << range.result.err;
  EXPECT_FALSE(fs::exists(range.output));

  RecordRun toEnd = runRecorder("record_last_frame",
                                {"--fps", "10", "--size", "64x48", "--from", lastText, "--to", "1e20"}, "frames",
                                true, 300);
  ASSERT_TRUE(toEnd.result.exited);
  EXPECT_EQ(toEnd.result.status, 0) << toEnd.result.err;
  EXPECT_NE(toEnd.result.err.find("zept_record: --to 1e+20 lies past the demo's end; the recording ends there, at " +
                                  decimals(double(endFrame) / 10, 3) + " s\n"),
            std::string::npos)
      << toEnd.result.err;
  EXPECT_EQ(fileNames(toEnd.output), std::vector<std::string>{stillName(lastStart)});
  // The still and the last frame of the range are one picture.
  if (fs::exists(still.output + "/" + stillName(inside)) && fs::exists(toEnd.output + "/" + stillName(lastStart)))
    EXPECT_TRUE(fileBytes(still.output + "/" + stillName(inside)) == fileBytes(toEnd.output + "/" + stillName(lastStart)))
        << "the still is not the last frame";
  if (!HasFailure()) {
    removeRunFolder(still.root);
    removeRunFolder(range.root);
    removeRunFolder(toEnd.root);
  }
}

// Two moments in one millisecond that show different frames (at 60 frames
// per second, the frames before and after 1 s) get files of their own, named
// with the decimals that tell them apart, each holding its own frame; the
// stills around them keep their names to the millisecond. The processes of
// --jobs name them alike.
TEST(RecordOptions, StillsOfDifferentFramesInOneMillisecondGetFilesOfTheirOwn) {
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string(jobs) + " jobs");
    RecordRun run = runRecorder("record_still_names",
                                withStills({"--fps", "60", "--size", "96x72", "--jobs", jobs},
                                           {0.5, 0.99, 0.9996, 1.0004, 1.01}, 0.1),
                                "stills", true, 300);
    ASSERT_TRUE(run.result.exited);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(fileNames(run.output), (std::vector<std::string>{"000.500.png", "000.990.png", "000.9996.png",
                                                                "001.0004.png", "001.010.png"}));
    // 0.99 and 0.9996 show frame 59, 1.0004 and 1.01 frame 60.
    const std::string before = fileBytes(run.output + "/000.990.png"), after = fileBytes(run.output + "/001.010.png");
    // (Compared whole, not printed: a failure would dump the pictures.)
    EXPECT_FALSE(before.empty());
    EXPECT_TRUE(before != after) << "the frames before and after 1 s are one picture";
    EXPECT_TRUE(fileBytes(run.output + "/000.9996.png") == before) << "000.9996.png is not frame 59";
    EXPECT_TRUE(fileBytes(run.output + "/001.0004.png") == after) << "001.0004.png is not frame 60";
    if (!HasFailure()) removeRunFolder(run.root);
  }
}

// A --to past the demo's end records to the end: status 0, one line saying
// where the demo ends, every frame from --from to there, and the demo's own
// closing lines. With --jobs the stretches split the range that exists.
TEST(RecordOptions, AToPastTheDemosEndRecordsToTheEnd) {
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string(jobs) + " jobs");
    RecordRun run = runRecorder("record_past_end", {"--fps", "8", "--size", "64x48", "--from", "185", "--to", "200",
                                                    "--jobs", jobs},
                                "late.mp4", false, 300);
    ASSERT_TRUE(run.result.exited);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    const std::string note = "zept_record: --to 200 lies past the demo's end; the recording ends there, at ";
    const size_t at = run.result.err.find(note);
    ASSERT_NE(at, std::string::npos) << run.result.err;
    EXPECT_EQ(run.result.err.find(note, at + 1), std::string::npos) << "said twice: " << run.result.err;
    const double end = std::stod(run.result.err.substr(at + note.size()));
    EXPECT_NEAR(end, sceneStart(7, 8), 1.0);
    const long frames = std::lround(end * 8) - 185 * 8;
    const std::string counted = commandOutput("ffprobe -v error -count_packets -select_streams v:0 -show_entries "
                                              "stream=nb_read_packets -of csv=p=0 '" + run.output + "'");
    EXPECT_EQ(counted, std::to_string(frames) + "\n");
    EXPECT_NE(run.result.out.find("Program lez"), std::string::npos) << "the demo did not end in order";
    if (!HasFailure()) removeRunFolder(run.root);
  }
}

// Without a usable EGL driver (here glvnd is pointed at no vendor at all) the
// run stops at the display negotiation with a message, before any picture.
TEST(RecordOptions, NoHeadlessContextEndsTheRunWithAMessage) {
  RecordRun run = runRecorder("record_noegl", {"--to", "1"}, "out.mp4", true, 60,
                              {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/vendor.json"});
  ASSERT_TRUE(run.result.exited);
  EXPECT_EQ(run.result.status, 1);
  EXPECT_NE(run.result.err.find("no headless OpenGL context"), std::string::npos) << run.result.err;
  EXPECT_FALSE(anyFileNamed(run.root, ".mp4"));
  if (!HasFailure()) removeRunFolder(run.root);
}
