// The recorder's choice of frames, from its command line and settings alone:
// which frames a run keeps and draws, where a range ends, how it splits into
// the stretches of --jobs and --stretch, how the renderer's threads are
// shared out and how the stretches' progress adds up; and which problem of a
// line that has several is the one told.
#include "record_command_line.h"
#include "demo/demo.h"
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

namespace {
RecordSettings settings(int fps, double from, double to, RecordMode mode = RecordEveryFrame) {
  RecordSettings s;
  s.fps = fps;
  s.from = from;
  s.to = to;
  s.mode = mode;
  s.loadingFrames = 15;
  s.showFrames = showFrames(fps);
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

// Every double becomes a frame without overflow: nothing before frame 0, and
// a moment whose frame a uint64_t cannot hold lies on the largest one, past
// any show's end (a plain conversion is undefined there and gives 0).
TEST(RecordFrameChoice, EveryMomentHasAFrameSaturatingAtBothEnds) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const double twoTo64 = 18446744073709551616.0, twoTo63 = 9223372036854775808.0;
  struct Case {
    const char* name;
    double seconds;
    int fps;
    uint64_t atOrAfter, still;
  };
  const Case cases[] = {
      {"nan", nan, 60, 0, 0},
      {"minus infinity", -inf, 60, 0, 0},
      {"a second before the start", -1, 10, 0, 0},
      {"a hair before the start", -1e-9, 1000, 0, 0},
      {"1e20 s", 1e20, 10, UINT64_MAX, UINT64_MAX},
      {"infinity", inf, 1, UINT64_MAX, UINT64_MAX},
      {"the largest double", DBL_MAX, 1000, UINT64_MAX, UINT64_MAX},
      {"2^64 frames", twoTo64, 1, UINT64_MAX, UINT64_MAX},
      {"2^64 frames at 1000 fps", twoTo64 / 1000, 1000, UINT64_MAX, UINT64_MAX},
      {"the last double below 2^64 frames", std::nextafter(twoTo64, 0.0), 1, UINT64_MAX - 2047, UINT64_MAX - 2047},
      {"2^63 frames", twoTo63, 1, uint64_t(1) << 63, uint64_t(1) << 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frameAtOrAfter(c.seconds, c.fps), c.atOrAfter);
    EXPECT_EQ(stillFrame(c.seconds, c.fps), c.still);
  }
}

TEST(RecordFrameChoice, TheAskedRangeEndsAtToOrAtTheDemosEnd) {
  const FrameRange bounded = askedRange(settings(10, 2, 5.55));
  EXPECT_EQ(bounded.first, 20u);
  EXPECT_EQ(bounded.end, 56u);          // 5.5 is the last frame before 5.55
  EXPECT_FALSE(bounded.endsWithShow);
  // Without --to: every frame of the show, and the demo ends the run itself.
  const FrameRange whole = askedRange(settings(30, 0, -1));
  EXPECT_EQ(whole.end, 15u + 5646u + 1u);
  EXPECT_TRUE(whole.endsWithShow);
  EXPECT_FALSE(toPastShowEnd(settings(30, 0, -1)));
  // A --to past the end records to the end, as if none were given.
  const FrameRange late = askedRange(settings(8, 185, 200));
  EXPECT_EQ(late.first, 1480u);
  EXPECT_EQ(late.end, showFrames(8));
  EXPECT_TRUE(late.endsWithShow);
  EXPECT_TRUE(toPastShowEnd(settings(8, 185, 200)));
  // A --to on the show's last frame plus one is its end too.
  EXPECT_TRUE(askedRange(settings(10, 0, double(showFrames(10)) / 10)).endsWithShow);
  EXPECT_FALSE(toPastShowEnd(settings(10, 0, double(showFrames(10)) / 10)));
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
      EXPECT_FALSE(part.endsWithShow);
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
  // Of a range to the show's end only the last stretch ends with the show.
  const FrameRange toEnd{0, 90, true};
  EXPECT_FALSE(stretchOf(toEnd, 1, 2).endsWithShow);
  EXPECT_TRUE(stretchOf(toEnd, 2, 2).endsWithShow);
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
  // The last stretch of a range without --to is ended by the demo, not the recorder.
  RecordSettings whole = settings(10, 0, -1);
  whole.stretch = whole.stretchCount = 3;
  const uint64_t last = showFrames(10) - 1;
  EXPECT_FALSE(pastRecordingEnd(whole, last + 1));
  EXPECT_TRUE(frameWanted(whole, last));
  EXPECT_FALSE(frameWanted(whole, last + 1));
}

TEST(RecordFrameChoice, StillsAreKeptAtTheirFramesAndInTheirStretchOnly) {
  Parsed p = parse({"--fps", "10", "--to", "10", "--still", "7.25", "--still", "2.3", "--still", "2.3", "dir"});
  ASSERT_EQ(p.read, OptionsRead::Go) << p.error;
  RecordSettings& s = p.settings;
  ASSERT_EQ(s.mode, RecordStills);
  ASSERT_EQ(s.stills.size(), 2u);          // ordered by frame, a moment given twice kept once
  EXPECT_EQ(s.stills[0].frame, 23u);
  EXPECT_EQ(s.stills[1].frame, 72u);
  EXPECT_EQ(stillIndexAt(s, 23), 0);
  EXPECT_EQ(stillIndexAt(s, 72), 1);
  EXPECT_EQ(stillIndexAt(s, 73), -1);
  EXPECT_FALSE(frameWanted(s, 24));
  EXPECT_TRUE(frameWanted(s, 72));
  EXPECT_EQ(firstOutputFrame(s), 23u);
  s.stretch = 2;
  s.stretchCount = 2;                      // frames 50 to 99: only the still at 7.25
  EXPECT_FALSE(frameWanted(s, 23));
  EXPECT_EQ(firstOutputFrame(s), 72u);
  s.stills = {{10, 1.0}};                  // none in this stretch: nothing to draw
  EXPECT_EQ(firstOutputFrame(s), 100u);
  EXPECT_FALSE(frameDrawn(s, 60));
  // Two moments that show one frame each keep their own name.
  Parsed two = parse({"--fps", "10", "--still", "2.31", "--still", "2.3", "dir"});
  ASSERT_EQ(two.read, OptionsRead::Go) << two.error;
  ASSERT_EQ(two.settings.stills.size(), 2u);
  EXPECT_EQ(two.settings.stills[0].seconds, 2.3);
  EXPECT_EQ(two.settings.stills[1].frame, 23u);
}

// Moments at the edges of the range: each line is refused before anything
// runs, or gives the frames it will keep.
TEST(RecordFrameChoice, StillsAndRangesAtTheirBoundsAreKeptOrRefusedUpFront) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* error;               // part of the message, or null when the line is used
    uint64_t first, end;             // the range then
    std::vector<uint64_t> stills;    // and the still frames
  };
  const Case cases[] = {
      // Frame 0 shows 0.05 s; the range itself would start at frame 1.
      {"a still at a --from between frames", {"--fps", "10", "--from", "0.05", "--to", "1", "--still", "0.05", "d"},
       nullptr, 0, 10, {0}},
      {"a still on --from's own frame", {"--fps", "10", "--from", "0.5", "--to", "1", "--still", "0.5", "d"}, nullptr,
       5, 10, {5}},
      {"a still on the last frame before --to", {"--fps", "10", "--to", "1", "--still", "0.99", "d"}, nullptr, 0, 10,
       {9}},
      {"a still at --to", {"--fps", "10", "--to", "1", "--still", "1", "d"}, "outside the recorded stretch", 0, 0, {}},
      {"a still a hair before --to on --to's frame", {"--fps", "10", "--to", "1.05", "--still", "1.0", "d"}, nullptr, 0,
       11, {10}},
      {"a still before --from", {"--fps", "10", "--from", "2", "--still", "1.9", "d"}, "outside", 0, 0, {}},
      {"a still on the timeline's last moment", {"--fps", "10", "--still", "188.2", "d"}, nullptr, 0, showFrames(10),
       {1882}},
      {"a still past the end", {"--fps", "10", "--still", "500", "d"}, "past the demo's end at", 0, 0, {}},
      {"a still past the end with --to past it too", {"--fps", "10", "--to", "600", "--still", "500", "d"},
       "past the demo's end", 0, 0, {}},
      {"--from past the end", {"--fps", "10", "--from", "500", "out.mp4"}, "--from 500 lies at or past the demo's end",
       0, 0, {}},
      {"--to past the end", {"--fps", "8", "--from", "185", "--to", "200", "out.mp4"}, nullptr, 1480, showFrames(8), {}},
      {"--jobs as many as the frames", {"--fps", "10", "--from", "1", "--to", "1.3", "--jobs", "3", "d"}, nullptr, 10,
       13, {}},
      {"--jobs one more than the frames", {"--fps", "10", "--from", "1", "--to", "1.3", "--jobs", "4", "d"},
       "more jobs than the range has frames (3)", 0, 0, {}},
      {"--stretch as many as the frames", {"--fps", "10", "--to", "0.2", "--stretch", "2/2", "p.mp4"}, nullptr, 0, 2,
       {}},
      {"--jobs over a range past the end", {"--fps", "10", "--from", "189.7", "--to", "300", "--jobs", "2", "d"},
       "more jobs than the range has frames (1)", 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(c.words);
    if (c.error) {
      EXPECT_EQ(p.read, OptionsRead::Refused);
      EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
      continue;
    }
    ASSERT_EQ(p.read, OptionsRead::Go) << p.error;
    const FrameRange r = askedRange(p.settings);
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.end, c.end);
    std::vector<uint64_t> stills;
    for (const StillShot& shot : p.settings.stills) {
      stills.push_back(shot.frame);
      EXPECT_TRUE(frameWanted(p.settings, shot.frame)) << shot.seconds;
    }
    EXPECT_EQ(stills, c.stills);
  }
}

namespace {
// A moment as words that read back to exactly this double.
std::string exactly(double seconds) {
  char text[40];
  snprintf(text, sizeof text, "%.17g", seconds);
  return text;
}
// A moment as the recorder's messages write it.
std::string inMessage(double seconds) {
  char text[40];
  snprintf(text, sizeof text, "%g", seconds);
  return text;
}
}  // namespace

// Every time option is read as a time of the show before it becomes a frame:
// nan, infinity and negative times are no time; moments past the end are
// refused, except a --to, which records to the end; the last frame can be
// recorded and kept as a still at any rate. The show of these tests ends at
// 189.8 s at 10 frames per second (frames 0 to 1897).
TEST(RecordFrameChoice, TimesAreCheckedAsTimesOfTheShowBeforeTheyBecomeFrames) {
  struct Case {
    std::vector<std::string> words;
    std::string refusal;           // how the message begins; empty when the line is used
    uint64_t first, end;           // the range then
    std::vector<uint64_t> stills;  // its still frames
    bool toPastEnd;                // and whether --to lies past the end
  };
  std::vector<Case> cases = {
      // A still at a --from between the last frame's start and the end shows the last frame.
      {{"--fps", "10", "--from", "189.75", "--still", "189.75", "d"}, "", 1897, 1898, {1897}, false},
      {{"--fps", "10", "--from", "189.75", "--still", "189.79", "d"}, "", 1897, 1898, {1897}, false},
      {{"--fps", "10", "--from", "189.75", "--still", "189.8", "d"}, "--still 189.8 lies past the demo's end at 189.8 s",
       0, 0, {}, false},
      // A range needs a frame that begins at or after --from.
      {{"--fps", "10", "--from", "189.75", "out.mp4"},
       "--from 189.75 lies inside the demo's last frame, from 189.7 s to its end at 189.8 s", 0, 0, {}, false},
      {{"--fps", "10", "--from", "189.75", "frames"}, "--from 189.75 lies inside the demo's last frame", 0, 0, {},
       false},
      {{"--fps", "10", "--from", "189.7", "out.mp4"}, "", 1897, 1898, {}, false},
      {{"--fps", "10", "--from", "189.8", "out.mp4"}, "--from 189.8 lies at or past the demo's end at 189.8 s", 0, 0,
       {}, false},
      {{"--fps", "10", "--from", "189.8", "--still", "189.8", "d"},
       "--from 189.8 lies at or past the demo's end at 189.8 s", 0, 0, {}, false},
      // Far past the end: refused, or for --to the end itself.
      {{"--fps", "10", "--from", "1e20", "out.mp4"}, "--from 1e+20 lies at or past the demo's end at 189.8 s", 0, 0,
       {}, false},
      {{"--fps", "10", "--from", "1e20", "--still", "1e20", "d"}, "--from 1e+20 lies at or past the demo's end", 0, 0,
       {}, false},
      {{"--fps", "10", "--still", "1e20", "d"}, "--still 1e+20 lies past the demo's end at 189.8 s", 0, 0, {}, false},
      {{"--fps", "10", "--to", "1e20", "out.mp4"}, "", 0, 1898, {}, true},
      {{"--fps", "10", "--from", "189.7", "--to", "1e20", "frames"}, "", 1897, 1898, {}, true},
      {{"--fps", "10", "--to", "1e20", "--still", "189.7", "d"}, "", 0, 1898, {1897}, true},
      {{"--fps", "10", "--to", "1e20", "--still", "1e20", "d"}, "--still 1e+20 lies outside the recorded stretch", 0, 0,
       {}, false},
      // Too large for a double: the largest one, as far past the end.
      {{"--fps", "10", "--from", "1e400", "out.mp4"}, "--from 1.79769e+308 lies at or past the demo's end at 189.8 s",
       0, 0, {}, false},
      {{"--fps", "10", "--still", "1e400", "d"}, "--still 1.79769e+308 lies past the demo's end at 189.8 s", 0, 0, {},
       false},
      {{"--fps", "10", "--to", "1e400", "out.mp4"}, "", 0, 1898, {}, true},
      {{"--fps", "10", "--to=1E400", "--jobs", "2", "out.mp4"}, "", 0, 1898, {}, true},
      // Numbers strtod reads that are plain times.
      {{"--fps", "10", "--from", "0x1p3", "out.mp4"}, "", 80, 1898, {}, false},
      {{"--fps", "10", "--from", "-0", "--still", "-0", "d"}, "", 0, 1898, {0}, false},
      {{"--fps", "10", "--from", "1e-400", "--still", "1e-400", "d"}, "", 0, 1898, {0}, false},
      {{"--fps", "10", "--to", "-0", "out.mp4"}, "--to must come after --from", 0, 0, {}, false},
  };
  // No time at all, for each time option: the whole message names the value.
  for (const char* option : {"--from", "--to", "--still"})
    for (const char* value : {"nan", "NaN", "-nan", "nan(1)", "inf", "-inf", "INF", "infinity", "-infinity", "-1",
                              "-0.5", "-1e20", "-1e400", "-1e-400", ""})
      cases.push_back({{"--fps", "10", option, value, "d"},
                       std::string(option) + " takes a time in seconds (0 or more), not '" + value + "'", 0, 0, {},
                       false});
  // The last frame at several rates: recorded from its own start, kept as a
  // still (with or without a --from on it), and the end itself refused.
  for (int fps : {10, 23, 30, 60, 144}) {
    const uint64_t end = showFrames(fps), last = end - 1;
    const std::string rate = std::to_string(fps), lastStart = exactly(double(last) / fps),
                      endTime = exactly(double(end) / fps), endText = inMessage(double(end) / fps);
    cases.push_back({{"--fps", rate, "--from", lastStart, "out.mp4"}, "", last, end, {}, false});
    cases.push_back({{"--fps", rate, "--still", lastStart, "d"}, "", 0, end, {last}, false});
    cases.push_back({{"--fps", rate, "--from", lastStart, "--still", lastStart, "d"}, "", last, end, {last}, false});
    cases.push_back({{"--fps", rate, "--still", endTime, "d"},
                     "--still " + endText + " lies past the demo's end at " + endText + " s", 0, 0, {}, false});
    cases.push_back({{"--fps", rate, "--from", endTime, "out.mp4"},
                     "--from " + endText + " lies at or past the demo's end at " + endText + " s", 0, 0, {}, false});
  }
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& word : c.words) line += word + " ";
    SCOPED_TRACE(line);
    const Parsed p = parse(c.words);
    if (!c.refusal.empty()) {
      EXPECT_EQ(p.read, OptionsRead::Refused);
      EXPECT_EQ(p.error.substr(0, c.refusal.size()), c.refusal);
      continue;
    }
    EXPECT_EQ(p.read, OptionsRead::Go) << p.error;
    if (p.read != OptionsRead::Go) continue;
    const FrameRange r = askedRange(p.settings);
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(toPastShowEnd(p.settings), c.toPastEnd);
    std::vector<uint64_t> stills;
    for (const StillShot& shot : p.settings.stills) {
      stills.push_back(shot.frame);
      EXPECT_TRUE(frameWanted(p.settings, shot.frame)) << shot.seconds;
    }
    EXPECT_EQ(stills, c.stills);
  }
}

// A line with two problems is refused for the one the reading meets first:
// the words in order, then --join or --print-scenes, the OUTPUT and its mode,
// the range, the moments against the show's end, the stills in the order
// given, and last the processes. Most lines here have a problem a later
// check finds too, so a check asked out of turn tells the wrong one.
TEST(RecordFrameChoice, ALineIsRefusedForTheFirstProblemFound) {
  struct Case {
    std::vector<std::string> words;
    std::string error;   // the whole message; empty when the line is used
  };
  const Case cases[] = {
      {{"--fps", "0", "--size", "1x1"}, "--fps takes a whole number of frames per second from 1 to 1000, not '0'"},
      {{"-x", "a.mkv"}, "unknown option -x"},
      {{"a.mkv", "--bogus"}, "unknown option --bogus"},
      {{"--size", "65x48", "d", "--still"}, "--still needs a value"},
      {{"--join", "j.mkv", "p.mp4", "--print-scenes"},
       "--join takes only OUTPUT.mp4 and the parts; the size and rate come from the parts"},
      {{"--join", "j.mkv"}, "--join writes a video: OUTPUT must end in .mp4, not 'j.mkv'"},
      {{"--join", "j.mp4", "p.mp4", "j.mp4", "q.mp4"}, "--join would write over its part 'j.mp4'"},
      {{"--print-scenes", "a.mkv", "b.mkv"}, "--print-scenes prints and stops; it takes no OUTPUT"},
      // --print-scenes prints and stops: nothing else of the line matters.
      {{"--print-scenes", "--stages", "--from", "500", "--to", "1"}, ""},
      {{"a.mkv", "b.mkv"}, "more than one OUTPUT given: 'a.mkv' and 'b.mkv'"},
      {{"--still", "1", "a.mkv"},
       "'a.mkv' looks like a video, but the recorder makes videos only as .mp4; give a name ending in .mp4, or a "
       "folder for PNG stills"},
      {{"--size", "65x48", "--still", "1", "o.mp4"},
       "--still saves PNG stills into a folder; OUTPUT must not end in .mp4"},
      {{"--size", "65x48", "--stages", "o.mp4"}, "a video needs an even width and height, not 65x48"},
      {{"--stages", "--from", "2", "--to", "1", "d"},
       "--stages saves the stages of --still frames; give at least one --still"},
      {{"--from", "500", "--to", "400", "d"}, "--to must come after --from"},
      {{"--fps", "10", "--from", "500", "--still", "1", "d"}, "--from 500 lies at or past the demo's end at 189.8 s"},
      {{"--fps", "10", "--from", "2", "--still", "500", "--still", "1", "d"},
       "--still 500 lies past the demo's end at 189.8 s"},
      {{"--fps", "10", "--from", "2", "--still", "1", "--still", "500", "d"},
       "--still 1 lies outside the recorded stretch (--from/--to): a still shows a moment from --from on, before --to"},
      {{"--fps", "10", "--from", "2.01", "--to", "2.05", "--still", "3", "d"},
       "--still 3 lies outside the recorded stretch (--from/--to): a still shows a moment from --from on, before --to"},
      {{"--fps", "10", "--from", "2.01", "--to", "2.05", "--jobs", "2", "--stretch", "1/2", "d"},
       "--from 2.01 to --to 2.05 holds no frame at 10 frames per second; --to must lie at least one frame after "
       "--from"},
      {{"--fps", "10", "--to", "0.1", "--jobs", "2", "--stretch", "1/2", "--frame-log", "f", "d"},
       "--jobs and --stretch do not go together: --jobs runs the stretches itself"},
      {{"--fps", "10", "--to", "0.1", "--jobs", "2", "--frame-log", "f", "d"},
       "--frame-log measures one process; leave out --jobs (or record one --stretch)"},
      {{"--fps", "10", "--to", "0.1", "--stretch", "2/2", "d"},
       "--stretch K/2 asks for more stretches than the range has frames (1)"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& word : c.words) line += word + " ";
    SCOPED_TRACE(line);
    const Parsed p = parse(c.words);
    EXPECT_EQ(p.read, c.error.empty() ? OptionsRead::Go : OptionsRead::Refused);
    EXPECT_EQ(p.error, c.error);
  }
}

// A still is named by its moment to the millisecond, unless a still of
// another frame would read the same: then both get the decimals that tell
// them apart, so that no file holds the picture of another frame.
TEST(RecordFrameChoice, StillsOfDifferentFramesNeverShareAName) {
  struct Case {
    const char* name;
    std::vector<StillShot> stills;   // frame and moment
    std::vector<std::string> names;
  };
  const double justAfterOne = std::nextafter(1.0, 2.0);
  const Case cases[] = {
      {"moments a millisecond or more apart", {{23, 2.3}, {72, 7.25}, {1200, 20.0}}, {"002.300", "007.250", "020.000"}},
      {"one frame, two moments of one millisecond", {{60, 1.0}, {60, 1.0004}}, {"001.000", "001.000"}},
      {"the frames before and after 1 s at 60 fps", {{59, 0.9996}, {60, 1.0004}}, {"000.9996", "001.0004"}},
      {"the others keep their names",
       {{12, 0.2}, {59, 0.9996}, {60, 1.0004}, {600, 10.0}},
       {"000.200", "000.9996", "001.0004", "010.000"}},
      {"a moment of the shared frame that reads the same",
       {{59, 0.9996}, {60, 1.0}, {60, 1.0004}},
       {"000.9996", "001.0000", "001.0004"}},
      {"in any order", {{60, 1.0004}, {12, 0.2}, {59, 0.9996}}, {"001.0004", "000.200", "000.9996"}},
      {"a tenth of a millisecond is not enough", {{999, 0.99996}, {1000, 1.00004}}, {"000.99996", "001.00004"}},
      {"across 1000 s", {{59999, 999.9996}, {60000, 1000.0004}}, {"999.9996", "1000.0004"}},
      {"one double apart", {{59, 1.0}, {60, justAfterOne}}, {"001.0000000000000000", "001.0000000000000002"}},
      {"no still", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> names = stillNames(c.stills);
    EXPECT_EQ(names, c.names);
    for (size_t i = 0; i < names.size() && i < c.stills.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (c.stills[i].frame != c.stills[j].frame) {
          EXPECT_NE(names[i], names[j]) << i << " and " << j;
        }
  }
  // A name to the millisecond is the one every tool and script expects.
  for (double seconds : {0.0, 0.05, 2.3, 12.0, 189.75, 1234.5678}) {
    char expected[32];
    snprintf(expected, sizeof expected, "%07.3f", seconds);
    EXPECT_EQ(momentName(seconds, 3), expected);
  }
  // The command line names its stills so, all of them, whichever stretch keeps them.
  const Parsed p = parse({"--fps", "60", "--still", "1.0004", "--still", "0.9996", "--still", "12", "--stretch", "2/2",
                          "d"});
  ASSERT_EQ(p.read, OptionsRead::Go) << p.error;
  ASSERT_EQ(p.settings.stills.size(), 3u);
  EXPECT_EQ(p.settings.stills[0].name, "000.9996");
  EXPECT_EQ(p.settings.stills[1].name, "001.0004");
  EXPECT_EQ(p.settings.stills[2].name, "012.000");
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
    s.stills = {{100, 10.0}};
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

// The parent of --jobs adds up its stretches' progress from the frames each
// child has composed, counted from the show's first frame (seeking included).
TEST(RecordFrameChoice, TheStretchesProgressAddsUpToTheRangeAndNoMore) {
  const FrameRange range{100, 160, false};
  const std::vector<FrameRange> stretches = {stretchOf(range, 1, 3), stretchOf(range, 2, 3), stretchOf(range, 3, 3)};
  struct Case {
    const char* name;
    std::vector<uint64_t> composed;
    uint64_t done;
  };
  const Case cases[] = {
      {"all still seeking", {50, 80, 119}, 0},
      {"each at its own first frame", {100, 120, 140}, 0},
      {"part-way", {105, 121, 140}, 6},
      {"the first past its end", {300, 130, 140}, 30},
      {"all past their ends", {121, 141, 161}, 60},
      {"counts far past the range", {1000, 1000, 1000}, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rangeFramesDone(range, stretches, c.composed), c.done);
  }
  EXPECT_EQ(stretchFramesDone(stretches[1], 125), 5u);
  EXPECT_EQ(stretchFramesDone(stretches[1], 119), 0u);
  EXPECT_EQ(stretchFramesDone(stretches[1], 999), 20u);
}

// A child of --jobs is the program with the same words, --stretch added and
// the output its own; --jobs itself goes, in either spelling.
TEST(RecordFrameChoice, AJobsChildRunsTheSameCommandLineAsOneStretch) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> child;
  };
  const Case cases[] = {
      {{"--fps", "10", "--jobs", "2", "--from=3", "out.mp4"},
       {"--fps", "10", "--from=3", "--stretch", "1/2", "out.mp4.part-1-of-2.mp4"}},
      {{"out.mp4", "--jobs=2", "--draw-all", "--to", "9"},
       {"--draw-all", "--to", "9", "--stretch", "1/2", "out.mp4.part-1-of-2.mp4"}},
      {{"--still", "2", "--jobs", "2", "frames", "--seed", "7"},
       {"--still", "2", "--seed", "7", "--stretch", "1/2", "out.mp4.part-1-of-2.mp4"}},
  };
  for (const Case& c : cases) EXPECT_EQ(firstOfTwoStretches(c.words, "out.mp4.part-1-of-2.mp4"), c.child);
}

namespace {
// The show on a clock of whole steps, as the recorder runs it: each step
// moves the clock on by exactly 1 / (fps * steps), and every steps-th step,
// from the first, is a recorded frame.
int walkedRate = 1, walkedSteps = 1;
uint64_t walkedStep = 0, walkedRecorded = 0;
float walkedClock() { return float(double(walkedStep) / double(walkedRate)); }
void walkedFrame() {
  if (walkedStep % uint64_t(walkedSteps) == 0) ++walkedRecorded;
  ++walkedStep;
}

// Plays the show's scripts on that clock at `fps` stepped `steps` times a
// frame: where each part of the show begins in the recorded frames (the
// loading phase at 0, each scene at the first recorded frame composed at or
// after the first step of its first hold), and how many frames the recording
// holds in all.
struct Played {
  std::vector<Chapter> chapters;
  uint64_t frames = 0;
};
Played playShow(int fps, int steps) {
  float (*clock)() = demoClock;
  void (*frame)() = demoFrame;
  demoClock = walkedClock;
  demoFrame = walkedFrame;
  walkedRate = fps * steps;
  walkedSteps = steps;
  walkedStep = walkedRecorded = 0;
  for (int i = 0; i < LoadingStepCount; ++i)
    if (LoadingScript[i].op == LoadFrame) walkedFrame();
  Played played;
  played.chapters = {{0, LoadingName}};
  bool sceneBegun = false;
  for (int i = 0; i < TimelineStepCount; ++i) {
    const ScriptStep& step = TimelineScript[i];
    if (step.op == OpScene) {
      played.chapters.push_back({0, step.name});
      sceneBegun = true;
    }
    if (step.op != OpHold) continue;
    // The recorded frames so far came before this step; the next one shows it.
    if (sceneBegun) played.chapters.back().first = walkedRecorded;
    sceneBegun = false;
    holdFor(step.v[0], false, nullptr);
  }
  played.frames = walkedRecorded;
  demoClock = clock;
  demoFrame = frame;
  return played;
}
}  // namespace

// The chapters of a video are the show's own: the loading phase and each
// scene, named by the script, from the frame its picture starts at; at a
// rate stepped finer, from the first recorded frame that shows it. The
// frames a whole recording holds are those the show records.
TEST(RecordFrameChoice, TheShowsChaptersBeginWhereItsScenesBegin) {
  bool stepped = false;
  for (int fps : {4, 10, 30, 144, 24, 12}) {
    const int steps = recordingStepsPerFrame(fps);
    stepped = stepped || steps > 1;
    SCOPED_TRACE(std::to_string(fps) + " fps, " + std::to_string(steps) + " steps a frame");
    const Played played = playShow(fps, steps);
    const std::vector<Chapter> chapters = showChapters(fps);
    ASSERT_EQ(chapters.size(), played.chapters.size());
    ASSERT_GT(played.chapters.size(), 2u);
    for (size_t i = 0; i < played.chapters.size(); ++i) {
      EXPECT_EQ(chapters[i].first, played.chapters[i].first) << played.chapters[i].name;
      EXPECT_EQ(chapters[i].name, played.chapters[i].name);
    }
    EXPECT_EQ(recordedShowFrames(fps), played.frames);
    if (steps == 1) EXPECT_EQ(recordedShowFrames(fps), showFrameCount(fps));
  }
  EXPECT_TRUE(stepped) << "no rate of the table is stepped finer";
}

// A rate whose own path crosses the scenery is stepped at the first multiple
// known clear, and says so in one line; any other rate, within the checked
// ones or outside them, runs as asked and says nothing.
TEST(RecordFrameChoice, ARateSteppedFinerIsNamedWithItsSteps) {
  for (int fps = 1; fps <= 1000; ++fps) {
    const int steps = recordingStepsPerFrame(fps);
    if (!cameraPathCrosses(fps)) {
      EXPECT_EQ(steps, 1) << fps;
      EXPECT_EQ(steppingNote(fps), "") << fps;
      continue;
    }
    EXPECT_TRUE(cameraPathKnownClear(fps * steps)) << fps;
    for (int fewer = 1; fewer < steps; ++fewer) EXPECT_FALSE(cameraPathKnownClear(fps * fewer)) << fps;
    EXPECT_NE(steppingNote(fps).find(" stepped " + std::to_string(fps * steps) + " times a second"), std::string::npos)
        << steppingNote(fps);
  }
  EXPECT_EQ(steppingNote(24),
            "at 24 frames a second the camera's path crosses the ring cage; the show is stepped 48 times a second "
            "and every 2nd step recorded");
  EXPECT_EQ(steppingNote(12),
            "at 12 frames a second the camera's path crosses the ring cage; the show is stepped 36 times a second "
            "and every 3rd step recorded");
}

// The line sets the steps with the rate, and the show's end in recorded frames.
TEST(RecordFrameChoice, TheLineStepsTheRateItAsksFor) {
  for (int fps : {24, 30}) {
    SCOPED_TRACE(std::to_string(fps) + " fps");
    const Parsed p = parse({"--fps", std::to_string(fps), "--still", "43", "d"});
    ASSERT_EQ(p.read, OptionsRead::Go) << p.error;
    EXPECT_EQ(p.settings.steps, recordingStepsPerFrame(fps));
    EXPECT_EQ(p.settings.showFrames, showFrames(fps));
    // A still is the recorded frame showing its moment, at the asked rate.
    ASSERT_EQ(p.settings.stills.size(), 1u);
    EXPECT_EQ(p.settings.stills[0].frame, uint64_t(43 * fps));
  }
}

// A video's chapters: those its frames span, timed from its first frame.
TEST(RecordFrameChoice, AVideoCarriesTheChaptersItsFramesSpan) {
  const std::vector<Chapter> show = {{0, "Loading"}, {15, "Opening"}, {205, "Logo"}, {325, "Landscape"}};
  struct Case {
    const char* name;
    uint64_t first, end;
    std::vector<std::string> chapters;   // "START END title"
  };
  const Case cases[] = {
      {"the whole show", 0, 400, {"0 15 Loading", "15 205 Opening", "205 325 Logo", "325 400 Landscape"}},
      {"inside one scene", 100, 150, {"0 50 Opening"}},
      {"across a cut", 200, 210, {"0 5 Opening", "5 10 Logo"}},
      {"from a scene's own first frame", 205, 330, {"0 120 Logo", "120 125 Landscape"}},
      {"ending on a scene's first frame", 100, 205, {"0 105 Opening"}},
      {"the last frame alone", 399, 400, {"0 1 Landscape"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected = ";FFMETADATA1\n";
    for (const std::string& chapter : c.chapters) {
      std::istringstream words(chapter);
      std::string start, end, title;
      words >> start >> end >> title;
      expected += "[CHAPTER]\nTIMEBASE=1/10\nSTART=" + start + "\nEND=" + end + "\ntitle=" + title + "\n";
    }
    EXPECT_EQ(chapterMetadata(show, c.first, c.end, 10), expected);
  }
  // Names with ffmpeg's special characters are escaped.
  EXPECT_EQ(chapterMetadata({{0, "A=B;#\\"}}, 0, 1, 30),
            ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/30\nSTART=0\nEND=1\ntitle=A\\=B\\;\\#\\\\\n");
}
