// One recording over several processes (--jobs): the pictures are those of a
// single run byte for byte wherever the stretches meet, a joined video is as
// long as a single run's with its sound at the same sample, and a failing job
// or Ctrl-C ends every job and leaves nothing half made.
//
// Small pictures at 10 frames per second (100 where the glow's thinning
// matters) over ranges of 30 frames or a few seconds keep it quick.
#include "record_support.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {
constexpr int Fps = 10;
const std::vector<std::string> Small = {"--fps", std::to_string(Fps), "--size", "128x96"};

// Where a scene begins, in frames, from the recorder's own account of the show.
struct Show {
  int loadingFrames = -1;
  double sceneStart[8] = {};
};
Show readShow() {
  Show show;
  RecordRun run = runRecorder("record_jobs_scenes", {"--print-scenes"}, "", false, 30);
  std::istringstream lines(run.result.out);
  std::string word;
  while (lines >> word) {
    if (word == "loading") lines >> show.loadingFrames;
    if (word != "scene") continue;
    int scene = 0;
    double start = 0, length = 0;
    lines >> scene >> start >> length;
    if (scene >= 1 && scene <= 7) show.sceneStart[scene] = start;
  }
  removeRunFolder(run.root);
  return show;
}
uint64_t sceneFrame(const Show& show, int scene, int fps) {
  return uint64_t(show.loadingFrames) + uint64_t(std::llround(show.sceneStart[scene] * fps));
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Names in a folder (or below it) that contain `part`.
std::vector<std::string> filesNamed(const std::string& folder, const std::string& part) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename().string().find(part) != std::string::npos) found.push_back(entry.path().string());
  return found;
}

// ffprobe's packet count and duration of a video's stream, "video" or "audio".
struct Probed {
  long frames = -1;
  std::string duration;
};
Probed probeStream(const std::string& video, const char* stream) {
  const std::string listing = makeTempDir("record_jobs_probe") + "/probe.txt";
  const std::string command = std::string("ffprobe -v error -count_packets -select_streams ") + stream[0] +
                              ":0 -show_entries stream=nb_read_packets,duration -of default=nw=1 '" + video +
                              "' > '" + listing + "'";
  Probed p;
  if (system(command.c_str()) == 0) {
    std::istringstream lines(readFile(listing));
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("nb_read_packets=", 0) == 0) p.frames = std::stol(line.substr(16));
      if (line.rfind("duration=", 0) == 0) p.duration = line.substr(9);
    }
  }
  removeRunFolder(fs::path(listing).parent_path().string());
  return p;
}

// The index of the first sample louder than about -40 dB, one channel at 44.1 kHz.
long firstSoundSample(const std::string& video) {
  const std::string raw = makeTempDir("record_jobs_sound") + "/sound.raw";
  const std::string command =
      "ffmpeg -v error -nostdin -i '" + video + "' -map 0:a -ac 1 -ar 44100 -f s16le '" + raw + "'";
  long first = -2;
  if (system(command.c_str()) == 0) {
    const std::string bytes = readFile(raw);
    first = -1;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const int16_t v = int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1]) << 8));
      if (v > 330 || v < -330) {
        first = long(i / 2);
        break;
      }
    }
  }
  removeRunFolder(fs::path(raw).parent_path().string());
  return first;
}

// Records frames [first, end) with 1, 2 and 3 jobs and expects the same
// pictures byte for byte; returns the runs (the single one first).
std::vector<RecordRun> expectSameFramesWithJobs(const char* tag, int fps, const char* size, uint64_t first,
                                                uint64_t end) {
  std::vector<RecordRun> runs;
  const auto moment = [fps](uint64_t frame) { return double(frame) / fps; };
  for (int jobs : {1, 2, 3}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    runs.push_back(runRecorder(tag,
                               {"--fps", std::to_string(fps), "--size", size, "--from", std::to_string(moment(first)),
                                "--to", std::to_string(moment(end)), "--jobs", std::to_string(jobs)},
                               "frames", true, 600));
    const RecordRun& run = runs.back();
    EXPECT_TRUE(run.result.exited);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(filesNamed(run.output, ".png").size(), end - first);
    EXPECT_EQ(filesNamed(run.output, ".writing"), std::vector<std::string>{});
  }
  if (::testing::Test::HasFailure()) return runs;
  for (uint64_t frame = first; frame < end; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const std::string single = readFile(runs[0].output + "/" + stillName(moment(frame)));
    EXPECT_FALSE(single.empty());
    for (size_t i = 1; i < runs.size(); ++i)
      EXPECT_TRUE(single == readFile(runs[i].output + "/" + stillName(moment(frame))))
          << i + 1 << " jobs give another picture";
  }
  return runs;
}
}  // namespace

// Thirty frames around the cut to the orbit scene: with 3 jobs the stretches
// meet at the cut's own frame and 10 frames into the fade from black that
// follows it, with 2 jobs 5 frames into the fade. Each later stretch starts
// from a seek, so its first frame must hold the glow and the fade a run from
// the start holds.
TEST(RecordJobs, FramesOfOneTwoAndThreeJobsAreTheSameWhereverTheStretchesMeet) {
  const Show show = readShow();
  ASSERT_GT(show.loadingFrames, 0);
  const uint64_t cut = sceneFrame(show, 5, Fps);
  const std::vector<RecordRun> runs = expectSameFramesWithJobs("record_jobs_frames", Fps, "128x96", cut - 10, cut + 20);
  // The fade is under way where the stretches meet: the picture brightens.
  const Picture early = loadPicture(runs[0].output + "/" + stillName(double(cut + 5) / Fps));
  const Picture later = loadPicture(runs[0].output + "/" + stillName(double(cut + 19) / Fps));
  EXPECT_GT(meanLevel(later, Whole), meanLevel(early, Whole) + 5);
  if (!HasFailure())
    for (const RecordRun& run : runs) removeRunFolder(run.root);
}

// At 100 frames per second the glow is captured only every fourth frame, so
// a stretch's first frame shows captures up to 16 frames back: the warm-up
// before each stretch must hold them. Half a second after the landscape
// snaps to white, the camera moving.
TEST(RecordJobs, AtAHighRateEachStretchStartsWithTheGlowOfASingleRun) {
  constexpr int Rate = 100;
  const Show show = readShow();
  ASSERT_GT(show.loadingFrames, 0);
  const uint64_t snap = sceneFrame(show, 3, Rate) + Rate;   // after the scene's black first second
  const std::vector<RecordRun> runs =
      expectSameFramesWithJobs("record_jobs_rate", Rate, "64x48", snap + 45, snap + 75);
  if (!HasFailure())
    for (const RecordRun& run : runs) removeRunFolder(run.root);
}

// 0.5 to 4 s: the music starts inside (when loading ends), the stretches of
// two jobs meet at 2.2 s; the join lays the track under the whole once.
TEST(RecordJobs, AVideoOfTwoJobsHasTheFramesLengthAndSoundStartOfASingleRun) {
  std::vector<RecordRun> runs;
  for (int jobs : {1, 2}) {
    runs.push_back(runRecorder("record_jobs_video", with(Small, {"--from", "0.5", "--to", "4", "--jobs",
                                                                  std::to_string(jobs)}),
                               "clip.mp4", true, 300));
    ASSERT_TRUE(runs.back().result.exited);
    ASSERT_EQ(runs.back().result.status, 0) << runs.back().result.err;
  }
  const Probed single = probeStream(runs[0].output, "video"), joined = probeStream(runs[1].output, "video");
  EXPECT_EQ(single.frames, 35);
  EXPECT_EQ(joined.frames, single.frames);
  EXPECT_EQ(joined.duration, single.duration);
  EXPECT_EQ(probeStream(runs[1].output, "audio").duration, probeStream(runs[0].output, "audio").duration);
  const long sound = firstSoundSample(runs[0].output);
  EXPECT_GT(sound, 0);
  EXPECT_EQ(firstSoundSample(runs[1].output), sound);
  // The parts went into the join and are gone.
  EXPECT_EQ(filesNamed(runs[1].root, ".part"), std::vector<std::string>{});
  if (!HasFailure())
    for (const RecordRun& run : runs) removeRunFolder(run.root);
}

// The same video from the building blocks a script uses across machines:
// each stretch on its own, then joined; and a join refuses parts that do not
// make a whole.
TEST(RecordJobs, StretchesRecordedApartAndJoinedMakeTheSameVideo) {
  const std::vector<std::string> range = with(Small, {"--from", "0.5", "--to", "4"});
  const RecordRun first = runRecorder("record_jobs_stretch", with(range, {"--stretch", "1/2"}), "part1.mp4", true, 300);
  const RecordRun second = runRecorder("record_jobs_stretch", with(range, {"--stretch", "2/2"}), "part2.mp4", true, 300);
  for (const RecordRun* run : {&first, &second}) {
    ASSERT_TRUE(run->result.exited);
    ASSERT_EQ(run->result.status, 0) << run->result.err;
  }
  // A part is silent and holds its own frames only: 0.5 to 2.2 s and 2.2 to 4 s.
  EXPECT_EQ(probeStream(first.output, "video").frames, 17);
  EXPECT_EQ(probeStream(second.output, "video").frames, 18);
  EXPECT_EQ(probeStream(first.output, "audio").frames, -1);

  struct Join {
    const char* name;
    std::vector<std::string> parts;
    int status;
    const char* message;
  };
  const std::string cut = first.root + "/cut.mp4";
  fs::copy_file(second.output, cut);
  fs::resize_file(cut, fs::file_size(cut) * 2 / 3);
  // Whole files ffprobe reads, each with one fault: the second part cut to
  // its first 10 frames with its tag kept, and the second part tagged as if
  // it began one frame late (its length still matching its tag).
  const std::string ten = first.root + "/ten.mp4", late = first.root + "/late.mp4";
  const std::string copy = "ffmpeg -v error -nostdin -i '" + second.output +
                           "' -c copy -map_metadata 0 -movflags use_metadata_tags ";
  ASSERT_EQ(system((copy + "-frames:v 10 '" + ten + "'").c_str()), 0);
  ASSERT_EQ(system((copy + "-metadata 'zept_part=2/2 23 41 10 0' '" + late + "'").c_str()), 0);
  // And the second part encoded again at twice the size, its tag and frames kept.
  const std::string larger = first.root + "/larger.mp4";
  ASSERT_EQ(system(("ffmpeg -v error -nostdin -i '" + second.output +
                    "' -map_metadata 0 -movflags use_metadata_tags -vf scale=iw*2:ih*2 -c:v libx264 "
                    "-video_track_timescale 10 '" + larger + "'").c_str()),
            0);
  ASSERT_EQ(probeStream(larger, "video").frames, 18);
  const Join joins[] = {
      {"in order", {first.output, second.output}, 0, ""},
      {"the wrong order", {second.output, first.output}, 1, "stands 1 of 2"},
      {"a part missing", {first.output}, 1, "stands 1 of 1"},
      {"a part cut short", {first.output, cut}, 1, cut.c_str()},
      {"a part cut to 10 frames", {first.output, ten}, 1, "holds 10 frames; stretch 2/2 (frames 22 to 40) has 18"},
      {"a part one frame late", {first.output, late}, 1, "starts at frame 23, not where the part before it ends"},
      {"a part of another size", {first.output, larger}, 1, "has another size or frame rate than"},
  };
  for (const Join& j : joins) {
    SCOPED_TRACE(j.name);
    const std::string output = first.root + "/joined.mp4";
    fs::remove(output);
    std::vector<std::string> args = {"--join", output};
    args.insert(args.end(), j.parts.begin(), j.parts.end());
    const RecordRun join = runRecorder("record_jobs_join", args, "", true, 120);
    ASSERT_TRUE(join.result.exited);
    EXPECT_EQ(join.result.status, j.status) << join.result.err;
    EXPECT_NE(join.result.err.find(j.message), std::string::npos) << join.result.err;
    if (j.status == 0) {
      EXPECT_EQ(probeStream(output, "video").frames, 35);
      EXPECT_GT(firstSoundSample(output), 0);
    } else {
      EXPECT_FALSE(fs::exists(output)) << "a half-joined video stayed";
    }
    EXPECT_EQ(filesNamed(first.root, ".joining"), std::vector<std::string>{});
    removeRunFolder(join.root);
  }
  if (!HasFailure())
    for (const RecordRun* run : {&first, &second}) removeRunFolder(run->root);
}

// A job that fails (its encoder refuses, through a stand-in ffmpeg) ends the
// others; the run names the stretch and the reason and leaves no part behind.
TEST(RecordJobs, AFailingJobEndsEveryJobAndNamesItsStretch) {
  const std::string tools = makeTempDir("record_jobs_tools");
  writeFile(tools + "/ffmpeg",
            "#!/bin/sh\n"
            "case \"$*\" in *part-2-of-3*) echo 'ffmpeg stand-in: refusing stretch 2' >&2; exit 1;; esac\n"
            "exec /usr/bin/ffmpeg \"$@\"\n");
  fs::permissions(tools + "/ffmpeg", fs::perms::owner_all);
  const RecordRun run = runRecorder("record_jobs_fail", with(Small, {"--from", "20", "--to", "26", "--jobs", "3"}),
                                    "clip.mp4", true, 300, {"PATH=" + tools + ":/usr/bin:/bin"});
  ASSERT_TRUE(run.result.exited);
  EXPECT_EQ(run.result.status, 1);
  EXPECT_NE(run.result.err.find("stretch 2 of 3 (frames 220 to 240"), std::string::npos) << run.result.err;
  EXPECT_NE(run.result.err.find("ffmpeg stopped taking frames"), std::string::npos) << run.result.err;
  EXPECT_EQ(filesNamed(run.root, ".mp4"), std::vector<std::string>{});
  if (!HasFailure()) removeRunFolder(run.root);
  removeRunFolder(tools);
}

// Ctrl-C on the recorder while its jobs draw: every job ends, nothing stays.
TEST(RecordJobs, CtrlCEndsEveryJobAndRemovesTheUnfinishedFiles) {
  RecordRun setup = runRecorder("record_jobs_interrupt", {"--print-scenes"}, "", true, 30);
  const std::string output = setup.root + "/clip.mp4";
  RunOptions options;
  options.argv = {"/bin/sh", "-c",
                  "./zept_record --fps 10 --size 128x96 --from 20 --to 120 --jobs 2 '" + output +
                      "' > /dev/null & pid=$!; sleep 5; kill -INT $pid; wait $pid; echo \"status $?\"; "
                      "sleep 1; ps -eo args | grep -c '^./zept_record.*" + output + "' || true"};
  options.workingDirectory = setup.root + "/bin";
  options.timeoutSeconds = 120;
  const RunResult result = runAndWait(options);
  ASSERT_TRUE(result.exited);
  EXPECT_NE(result.out.find("status 130\n0\n"), std::string::npos) << result.out << result.err;
  EXPECT_NE(result.err.find("interrupted"), std::string::npos) << result.err;
  EXPECT_EQ(filesNamed(setup.root, ".mp4"), std::vector<std::string>{});
  if (!HasFailure()) removeRunFolder(setup.root);
}

// As many jobs as the range has frames: each records one, none is refused.
TEST(RecordJobs, AsManyJobsAsFramesRecordAFrameEach) {
  const RecordRun run = runRecorder("record_jobs_each", with(Small, {"--from", "1", "--to", "1.3", "--jobs", "3"}),
                                    "frames", false, 120);
  ASSERT_TRUE(run.result.exited);
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  std::vector<std::string> names;
  for (const std::string& path : filesNamed(run.output, ".png")) names.push_back(fs::path(path).filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{stillName(1.0), stillName(1.1), stillName(1.2)}));
  if (!HasFailure()) removeRunFolder(run.root);
}
