// The recorder's choice of frames, from its settings alone: which frames a
// run keeps and draws, where a range ends, how it splits into the stretches of
// --jobs and --stretch, and how the renderer's threads are shared out.
#include "platform/record/record_choice.h"
#include <gtest/gtest.h>
#include <string>

namespace {
RecordSettings settings(int fps, double from, double to, RecordMode mode = RecordEveryFrame) {
  RecordSettings s;
  s.fps = fps;
  s.from = from;
  s.to = to;
  s.mode = mode;
  s.loadingFrames = 15;
  s.timelineSeconds = 188.2;
  return s;
}
}  // namespace

TEST(RecordFrameChoice, MomentsBecomeFramesDespiteDecimalTimes) {
  struct Case {
    double seconds;
    int fps;
    uint64_t atOrAfter, still;
  };
  const Case cases[] = {
      {0, 30, 0, 0},
      {2.3, 10, 23, 23},          // 2.3 x 10 is 22.999999999999996
      {0.7, 30, 21, 21},          // 20.999999999999996
      {2.05, 10, 21, 20},         // between frames: the range starts after, the still shows the one before
      {1.0 / 3, 3, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + " s at " + std::to_string(c.fps));
    EXPECT_EQ(frameAtOrAfter(c.seconds, c.fps), c.atOrAfter);
    EXPECT_EQ(stillFrame(c.seconds, c.fps), c.still);
  }
}

TEST(RecordFrameChoice, TheAskedRangeEndsAtToOrAtTheDemosEnd) {
  const FrameRange bounded = askedRange(settings(10, 2, 5.55));
  EXPECT_EQ(bounded.first, 20u);
  EXPECT_EQ(bounded.end, 56u);          // 5.5 is the last frame before 5.55
  EXPECT_FALSE(bounded.open);
  // Without --to: loading frames plus the timeline, and the run goes on to the real end.
  const FrameRange whole = askedRange(settings(30, 0, -1));
  EXPECT_EQ(whole.end, 15u + 5646u);    // 188.2 x 30
  EXPECT_TRUE(whole.open);
  // --from and --to inside one frame time hold no frame.
  EXPECT_EQ(askedRange(settings(10, 2.01, 2.05)).count(), 0u);
  EXPECT_EQ(askedRange(settings(10, 2, 2.1)).count(), 1u);
}

TEST(RecordFrameChoice, StretchesCoverTheRangeInOrderWithLengthsOneFrameApart) {
  struct Case {
    uint64_t first, end;
    int n;
  };
  const Case cases[] = {{0, 10, 1}, {0, 10, 3}, {100, 101, 1}, {7, 9, 2}, {45, 5706, 4}, {3, 20, 17}, {0, 1000, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.end) + " in " + std::to_string(c.n));
    const FrameRange range{c.first, c.end, false};
    uint64_t at = c.first, shortest = UINT64_MAX, longest = 0;
    for (int k = 1; k <= c.n; ++k) {
      const FrameRange part = stretchOf(range, k, c.n);
      EXPECT_EQ(part.first, at) << "stretch " << k;
      EXPECT_GT(part.count(), 0u) << "stretch " << k;
      EXPECT_FALSE(part.open);
      EXPECT_GE(part.count(), longest == 0 ? 0 : longest) << "a longer stretch before a shorter one";
      shortest = std::min(shortest, part.count());
      longest = std::max(longest, part.count());
      at = part.end;
    }
    EXPECT_EQ(at, c.end);
    EXPECT_LE(longest - shortest, 1u);
  }
  // Three stretches of 10 frames from frame 10.
  const FrameRange ten{10, 20, false};
  EXPECT_EQ(stretchOf(ten, 1, 3).end, 13u);
  EXPECT_EQ(stretchOf(ten, 2, 3).end, 16u);
  EXPECT_EQ(stretchOf(ten, 3, 3).count(), 4u);
  // Of an open range only the last stretch runs on to the demo's end.
  const FrameRange open{0, 90, true};
  EXPECT_FALSE(stretchOf(open, 1, 2).open);
  EXPECT_TRUE(stretchOf(open, 2, 2).open);
}

TEST(RecordFrameChoice, AStretchKeepsItsOwnFramesAndEndsAtItsEnd) {
  RecordSettings s = settings(10, 2, 4);   // frames 20 to 39
  s.stretch = 2;
  s.stretchCount = 2;                      // frames 30 to 39
  EXPECT_EQ(recordedRange(s).first, 30u);
  EXPECT_FALSE(frameWanted(s, 29));
  EXPECT_TRUE(frameWanted(s, 30));
  EXPECT_TRUE(frameWanted(s, 39));
  EXPECT_FALSE(frameWanted(s, 40));
  EXPECT_FALSE(pastRecordingEnd(s, 39));
  EXPECT_TRUE(pastRecordingEnd(s, 40));
  s.stretch = 1;
  EXPECT_TRUE(pastRecordingEnd(s, 30));
  EXPECT_TRUE(frameWanted(s, 20));
  // The last stretch of a range without --to never ends on its own.
  RecordSettings whole = settings(10, 0, -1);
  whole.stretch = whole.stretchCount = 3;
  EXPECT_FALSE(pastRecordingEnd(whole, 100000));
  EXPECT_TRUE(frameWanted(whole, 100000));
}

TEST(RecordFrameChoice, StillsAreKeptAtTheirFramesAndInTheirStretchOnly) {
  RecordSettings s = settings(10, 0, 10, RecordStills);
  s.stills = {7.25, 2.3, 2.3};
  EXPECT_EQ(stillIndexAt(s, 23), 1);       // a moment given twice: its first index
  EXPECT_EQ(stillIndexAt(s, 72), 0);
  EXPECT_EQ(stillIndexAt(s, 73), -1);
  EXPECT_FALSE(frameWanted(s, 24));
  EXPECT_TRUE(frameWanted(s, 72));
  EXPECT_EQ(firstOutputFrame(s), 23u);
  s.stretch = 2;
  s.stretchCount = 2;                      // frames 50 to 99: only the still at 7.25
  EXPECT_FALSE(frameWanted(s, 23));
  EXPECT_EQ(firstOutputFrame(s), 72u);
  s.stills = {1};                          // none in this stretch: nothing to draw
  EXPECT_EQ(firstOutputFrame(s), 100u);
  EXPECT_FALSE(frameDrawn(s, 60));
}

TEST(RecordFrameChoice, OnlyTheWarmUpBeforeAKeptFrameIsDrawnUnlessAllAreAsked) {
  struct Case {
    const char* name;
    bool drawAll;
    std::string frameLog;
    uint64_t frame;
    bool drawn;
  };
  // A still at 10 s, 10 frames a second: kept frame 100; the run starts at 0.
  const Case cases[] = {
      {"long before", false, "", 50, false},
      {"just before the warm-up", false, "", 100 - SeekWarmupFrames - 1, false},
      {"first of the warm-up", false, "", 100 - SeekWarmupFrames, true},
      {"the kept frame", false, "", 100, true},
      {"after the last kept frame", false, "", 101, false},
      {"a frame log alone draws nothing more", false, "frames.log", 101, false},
      {"draw all: before the first kept frame", true, "", 50, false},
      {"draw all: from the first kept frame on", true, "", 101, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordSettings s = settings(10, 0, 12, RecordStills);
    s.stills = {10};
    s.drawAll = c.drawAll;
    s.frameLog = c.frameLog;
    EXPECT_EQ(frameDrawn(s, c.frame), c.drawn);
  }
  // Every frame of a video or a folder from --from on, and the warm-up before it.
  const RecordSettings video = settings(10, 5, 8, RecordVideo);
  EXPECT_FALSE(frameDrawn(video, 50 - SeekWarmupFrames - 1));
  EXPECT_TRUE(frameDrawn(video, 50 - SeekWarmupFrames));
  EXPECT_TRUE(frameDrawn(video, 79));
}

TEST(RecordFrameChoice, RendererThreadsShareTheCoresAmongTheJobs) {
  struct Case {
    int jobs, cores;
    std::vector<int> threads;
  };
  const Case cases[] = {
      {1, 2, {2}}, {2, 2, {1, 1}}, {3, 2, {1, 1, 1}}, {3, 8, {3, 3, 2}}, {4, 32, {8, 8, 8, 8}}, {2, 1, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.jobs) + " jobs on " + std::to_string(c.cores) + " cores");
    for (int k = 1; k <= c.jobs; ++k) EXPECT_EQ(rendererThreadsFor(k, c.jobs, c.cores), c.threads[size_t(k - 1)]);
  }
}
