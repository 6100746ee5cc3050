// The recorder's progress line counts the frames it records: a run that
// starts late first only reaches its range (at next to no cost), and its
// percentage, rate and time left begin at its first recorded frame, alone
// and over the stretches of --jobs.
#include "targets/record/record_choice.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
struct Expected {
  bool reaching;
  double at;
  int percent;
  double rate, secondsLeft;
};

void expectFigures(const ProgressFigures& f, const Expected& e) {
  EXPECT_EQ(f.reaching, e.reaching);
  EXPECT_DOUBLE_EQ(f.at, e.at);
  EXPECT_EQ(f.percent, e.percent);
  EXPECT_DOUBLE_EQ(f.rate, e.rate);
  EXPECT_DOUBLE_EQ(f.secondsLeft, e.secondsLeft);
}
}  // namespace

// --fps 30 --from 150 --to 160: frames 4500 to 4800, after 4500 only reached.
TEST(RecordProgress, ALateStartCountsOnlyTheRecordedFrames) {
  const FrameRange range{4500, 4800, false};
  struct Case {
    const char* name;
    uint64_t composed;
    double wall;
    Expected expected;
  };
  const Case cases[] = {
      {"the first frames of the show", 0, 0, {true, 150.0, 0, 0, -1}},
      {"the seek nearly through", 4470, 0, {true, 150.0, 0, 0, -1}},
      {"at the first recorded frame", 4500, 0, {false, 150.0, 0, 0, -1}},
      {"a third through, 4 s in", 4600, 4, {false, 150.0 + 100.0 / 30, 33, 25, 8}},
      {"half through, 10 s in", 4650, 10, {false, 155.0, 50, 15, 10}},
      {"every frame done", 4800, 20, {false, 160.0, 100, 15, 0}},
      {"the show's shutdown after the last one", 4801, 20, {false, 160.0, 100, 15, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectFigures(progressFigures(range, 30, c.composed, c.wall), c.expected);
  }
  // The end is the range's, whatever has been done.
  EXPECT_DOUBLE_EQ(progressFigures(range, 30, 0, 0).end, 160.0);
}

// --jobs 2 --fps 30 --from 20 --to 30: frames 600 to 900, stretches 600-750
// and 750-900, each process counting its frames from the show's first.
TEST(RecordProgress, JobsReachUntilAStretchBeginsThenCountTheirRecordedFramesTogether) {
  const FrameRange range{600, 900, false};
  const std::vector<FrameRange> stretches = {stretchOf(range, 1, 2), stretchOf(range, 2, 2)};
  ASSERT_EQ(stretches[0].first, 600u);
  ASSERT_EQ(stretches[1].first, 750u);
  struct Case {
    const char* name;
    std::vector<uint64_t> composed;
    double wall;
    Expected expected;
  };
  const Case cases[] = {
      {"both starting", {0, 0}, 0, {true, 20.0, 0, 0, -1}},
      {"both seeking, the second further on", {590, 740}, 0, {true, 20.0, 0, 0, -1}},
      {"the first at its first frame, the second seeking", {600, 700}, 0, {false, 20.0, 0, 0, -1}},
      {"the first 60 frames in, the second seeking", {660, 740}, 3, {false, 22.0, 20, 20, 12}},
      {"half of each", {675, 825}, 5, {false, 25.0, 50, 30, 5}},
      {"both done", {750, 900}, 10, {false, 30.0, 100, 30, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectFigures(jobsProgressFigures(range, stretches, c.composed, 30, c.wall), c.expected);
  }
}
