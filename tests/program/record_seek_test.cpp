// Seeking: a recording that starts at a later moment moves the demo on without
// drawing until a short warm-up before it, and its pictures must be those of a
// run that drew every frame from the start, byte for byte.
//
// The reference runs ask for --draw-all, every frame drawn from their first
// output (a still at 0) on, and keep a frame log that shows it; the seeking
// runs draw only what their stills need.
#include "record_support.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <sstream>

namespace {
RecordRun drawingEveryFrame(const char* tag, const std::vector<std::string>& common, std::vector<double> moments) {
  moments.insert(moments.begin(), 0.0);
  std::vector<std::string> args = common;
  args.insert(args.end(), {"--draw-all", "--frame-log", "../frames.log"});
  return runRecorder(tag, withStills(args, moments, 0.5), "stills", true, 1200);
}

RecordRun seeking(const char* tag, const std::vector<std::string>& common, const std::vector<double>& moments) {
  return runRecorder(tag, withStills(common, moments, 0.5), "stills", true, 1200);
}

// Frames in the frame log: how many were drawn and how many only moved the demo on.
struct DrawnCount {
  long drawn = 0, movedOn = 0;
};
DrawnCount countDrawn(const std::string& log) {
  DrawnCount count;
  std::istringstream lines(readFile(log));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    (line.back() == '1' ? count.drawn : count.movedOn) += 1;
  }
  return count;
}

void expectSameStills(const RecordRun& full, const RecordRun& seek, const std::vector<double>& moments) {
  for (const RecordRun* run : {&full, &seek}) {
    ASSERT_TRUE(run->result.exited);
    ASSERT_EQ(run->result.status, 0) << run->result.err;
  }
  for (double m : moments) {
    SCOPED_TRACE("at " + std::to_string(m) + " s");
    const std::string a = readFile(full.output + "/" + stillName(m));
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == readFile(seek.output + "/" + stillName(m))) << "the seeking run's still differs";
  }
}

// A run that draws every frame against one that seeks to the moments: the
// same stills, and the reference did draw every frame (none only moved on).
void expectSeekingGivesTheFullRunsStills(const std::string& name, const std::vector<std::string>& common,
                                         const std::vector<double>& moments, int fps) {
  const RecordRun full = drawingEveryFrame((name + "_full").c_str(), common, moments);
  const RecordRun seek = seeking(name.c_str(), common, moments);
  expectSameStills(full, seek, moments);
  const DrawnCount reference = countDrawn(full.root + "/frames.log");
  EXPECT_GT(reference.drawn, long(moments.back() * fps));
  EXPECT_EQ(reference.movedOn, 0);
  if (!::testing::Test::HasFailure())
    for (const RecordRun* run : {&full, &seek}) removeRunFolder(run->root);
}
}  // namespace

// The opening (the statue with its shade buffers), the landscape (grass,
// ground, rings) and the orbit (particle fountains and their random draws);
// the logo 4 s into its fade to black and the orbit 2.3 s into its fade-in,
// both further into the fade than the warm-up reaches back, so the fade must
// move on in frames that are not drawn; and the landscape a frame after the
// cut that snaps it to white, while the old view still fades out.
TEST(RecordSeek, StillsInTheOpeningLandscapeAndOrbitEqualThoseOfAFullRun) {
  constexpr int Fps = 10;
  const std::vector<std::string> common = {"--fps", std::to_string(Fps), "--size", "192x144"};
  const std::vector<double> moments = {sceneStart(1, Fps) + 9,  sceneStart(2, Fps) + 10, sceneStart(3, Fps) + 1.1,
                                       sceneStart(3, Fps) + 20, sceneStart(5, Fps) + 2.5, sceneStart(5, Fps) + 20};
  expectSeekingGivesTheFullRunsStills("record_seek", common, moments, Fps);
}

// At a high frame rate the glow is captured only every fourth frame and the
// shade snapshots come every fifth; the dual program's shade work, queued in
// frames that are not drawn, runs in its child all the same. The glow layers
// of a still then reach 16 frames back, which the warm-up must have drawn:
// 8.85 s in, while the camera moves to the third shot, a warm-up of two
// frames shows in the picture.
TEST(RecordSeek, AHighRateAndDualShadingGiveTheFullRunsStills) {
  constexpr int Fps = 100;
  const std::vector<double> moments = {sceneStart(1, Fps) + 4.37, sceneStart(1, Fps) + 8.85};
  for (bool dual : {false, true}) {
    SCOPED_TRACE(dual ? "dual" : "plain");
    std::vector<std::string> common = {"--fps", std::to_string(Fps), "--size", "160x120"};
    if (dual) common.push_back("--dual");
    const RecordRun full = drawingEveryFrame("record_seek_fast_full", common, moments);
    const RecordRun seek = seeking("record_seek_fast", common, moments);
    expectSameStills(full, seek, moments);
    if (!HasFailure())
      for (const RecordRun* run : {&full, &seek}) removeRunFolder(run->root);
  }
}

// At a rate the recorder steps finer the steps between recorded frames are
// never drawn, so the glow captures those steps take leave older pictures in
// the ring; a seeking run's warm-up must still give the full run's stills. 29
// frames a second runs 58 steps a second, where the glow is captured every
// third step, on undrawn steps too. The moments: the landscape a frame after
// the cut that snaps it to white (full-size colour captures while the old
// view fades out), and the ring group ten seconds on.
TEST(RecordSeek, AtARateSteppedFinerStillsEqualThoseOfAFullRun) {
  constexpr int Fps = 29;
  ASSERT_EQ(showStepsPerFrame(Fps), 2);
  const std::vector<std::string> common = {"--fps", std::to_string(Fps), "--size", "160x120"};
  const std::vector<double> moments = {sceneStart(3, Fps) + 1.1, sceneStart(3, Fps) + 11};
  expectSeekingGivesTheFullRunsStills("record_seek_stepped", common, moments, Fps);
}

// A video or a folder of every frame starts at --from: its first frame is the
// still of that moment. The logo 4 s into its fade to black: the moves on
// before the warm-up carry the fade along.
TEST(RecordSeek, EveryFrameFromALaterStartBeginsWithTheFullRunsPicture) {
  constexpr int Fps = 10;
  const std::vector<std::string> common = {"--fps", std::to_string(Fps), "--size", "192x144"};
  const double from = sceneStart(2, Fps) + 10;
  const RecordRun full = drawingEveryFrame("record_seek_from_full", common, {from, from + 0.1});
  const RecordRun seek = runRecorder("record_seek_from",
                                     {"--fps", "10", "--size", "192x144", "--from", std::to_string(from), "--to",
                                      std::to_string(from + 0.15), "--frame-log", "../frames.log"},
                                     "frames", true, 1200);
  ASSERT_TRUE(seek.result.exited);
  ASSERT_EQ(seek.result.status, 0) << seek.result.err;
  // Only a short warm-up before --from was drawn.
  const DrawnCount count = countDrawn(seek.root + "/frames.log");
  EXPECT_GE(count.movedOn, long(from * Fps) - 40);
  EXPECT_LE(count.drawn, 40);
  for (double m : {from, from + 0.1}) {
    SCOPED_TRACE("at " + std::to_string(m) + " s");
    const std::string a = readFile(full.output + "/" + stillName(m));
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == readFile(seek.output + "/" + stillName(m)));
  }
  if (!HasFailure())
    for (const RecordRun* run : {&full, &seek}) removeRunFolder(run->root);
}
