// The motion check on small made-up recordings: grey pictures that drift a
// little every frame, with a jump, a standstill or a black hold put in, and
// the script's cuts as the check reads them from the engine's timeline.
#include "motion.h"
#include "demo/demo.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int Fps = 20;

// A soft diagonal pattern moved `shift` pixels to the right, at a brightness
// of `scale` (0 is black) and `lift` levels lighter.
GreyPicture pattern(double shift, double scale, int seed = 0, double lift = 0) {
  GreyPicture p;
  p.pixels.resize(size_t(GreyWidth) * GreyHeight);
  for (int y = 0; y < GreyHeight; ++y)
    for (int x = 0; x < GreyWidth; ++x) {
      const double wave = 0.5 + 0.5 * std::sin((x - shift) * 0.11 + y * 0.05 + seed * 1.7);
      p.pixels[size_t(y) * GreyWidth + x] = uint8_t(std::lround(std::min(255.0, scale * (40 + 180 * wave) + lift)));
    }
  return p;
}

// What a recording of these pictures measures, its first frame numbered
// `first`: each picture against the GlitchFrames + 1 before it, as the reader does.
std::vector<FrameMeasure> measured(const std::vector<GreyPicture>& pictures, uint64_t first = 0) {
  std::vector<FrameMeasure> out;
  std::vector<const GreyPicture*> earlier;
  for (size_t k = 0; k < pictures.size(); ++k) {
    earlier.clear();
    for (size_t back = 1; back <= std::min(k, size_t(GlitchFrames) + 1); ++back) earlier.push_back(&pictures[k - back]);
    out.push_back(measureFrame(pictures[k], earlier, first + k));
  }
  return out;
}

// Six seconds of a slow drift; `edit` changes the pictures.
template <class Edit>
std::vector<GreyPicture> drift(Edit edit) {
  std::vector<GreyPicture> pictures;
  for (int k = 0; k < 6 * Fps; ++k) pictures.push_back(pattern(k, 1.0));
  edit(pictures);
  return pictures;
}

// The pictures from `from` on stand still for `frames` frames, then drift on.
void hold(std::vector<GreyPicture>& pictures, size_t from, int frames) {
  for (size_t k = from; k < pictures.size(); ++k)
    pictures[k] = pattern(k < from + size_t(frames) ? int(from) - 1 : int(k) - frames, 1.0);
}

int faults(const std::vector<MotionEvent>& events, MotionEvent::Kind kind) {
  int n = 0;
  for (const MotionEvent& e : events) n += e.kind == kind && (kind != MotionEvent::Jump || e.cut < 0);
  return n;
}

}  // namespace

TEST(MotionMeasure, LevelAndChangeOfAPictureAfterItsPredecessor) {
  const GreyPicture a = pattern(0, 1.0), dark = pattern(0, 0.0);
  const FrameMeasure first = measureFrame(a, {}, 7);
  EXPECT_EQ(first.frame, 7u);
  EXPECT_EQ(first.change, 0.0);
  for (double c : first.changeFrom) EXPECT_EQ(c, -1.0);
  EXPECT_NEAR(first.level, 130, 5);
  EXPECT_EQ(measureFrame(a, {&a}, 8).change, 0.0);
  // From the pattern to black: every pixel drops by its own level.
  const FrameMeasure toBlack = measureFrame(dark, {&a}, 8);
  EXPECT_EQ(toBlack.level, 0.0);
  EXPECT_NEAR(toBlack.change, first.level, 1e-9);
  // One pixel of drift changes far less than a new picture does.
  EXPECT_LT(measureFrame(pattern(1, 1.0), {&a}, 8).change, 15.0);
  EXPECT_GT(measureFrame(pattern(0, 1.0, 3), {&a}, 8).change, 40.0);
}

// The changes from frames further back, newest first: what tells a picture
// that comes back from one that moves on.
TEST(MotionMeasure, ChangesFromTheFramesTwoToFourBack) {
  const GreyPicture a = pattern(0, 1.0), b = pattern(1, 1.0), c = pattern(2, 1.0), dark = pattern(0, 0.0);
  const FrameMeasure twoBack = measureFrame(a, {&dark, &a}, 9);   // a, black, a again
  EXPECT_NEAR(twoBack.change, twoBack.level, 1e-9);
  EXPECT_EQ(twoBack.changeFrom[0], 0.0);
  EXPECT_EQ(twoBack.changeFrom[1], -1.0);
  EXPECT_EQ(twoBack.changeBack(2), 0.0);
  const FrameMeasure fourBack = measureFrame(c, {&c, &b, &a, &dark, &a}, 9);   // the fifth is past the reach
  EXPECT_EQ(fourBack.changeBack(1), 0.0);
  EXPECT_NEAR(fourBack.changeBack(2), pictureDifference(c, b), 1e-9);
  EXPECT_NEAR(fourBack.changeBack(3), pictureDifference(c, a), 1e-9);
  EXPECT_NEAR(fourBack.changeBack(4), fourBack.level, 1e-9);
  EXPECT_GT(fourBack.changeBack(3), fourBack.changeBack(2));
}

TEST(MotionCheck, JumpsCutsFreezesAndBlackHolds) {
  const uint64_t jumpFrame = 3 * Fps;
  struct Case {
    const char* name;
    std::vector<GreyPicture> pictures;
    std::vector<ScriptCut> cuts;
    int jumpsAway, freezes;
  } cases[] = {
      {"a smooth drift", drift([](auto&) {}), {}, 0, 0},
      {"a jump at a cut", drift([&](auto& p) { for (size_t k = jumpFrame; k < p.size(); ++k) p[k] = pattern(int(k), 1.0, 3); }),
       {{jumpFrame, "cut"}}, 0, 0},
      {"a jump away from a cut",
       drift([&](auto& p) { for (size_t k = jumpFrame; k < p.size(); ++k) p[k] = pattern(int(k), 1.0, 3); }),
       {{jumpFrame - Fps, "cut a second earlier"}, {jumpFrame + 2, "cut two frames later"}}, 1, 0},
      // A cut excuses its own frame, and the frame before it only where the
      // cut's moment falls inside that frame's time; nothing after it.
      {"a jump one frame before a cut whose moment falls between the two",
       drift([&](auto& p) { for (size_t k = jumpFrame; k < p.size(); ++k) p[k] = pattern(int(k), 1.0, 3); }),
       {{jumpFrame + 1, "cut a frame later, its moment in this frame", {}, true}}, 0, 0},
      {"a jump one frame before a cut on a frame's own moment",
       drift([&](auto& p) { for (size_t k = jumpFrame; k < p.size(); ++k) p[k] = pattern(int(k), 1.0, 3); }),
       {{jumpFrame + 1, "cut a frame later"}}, 1, 0},
      // A dim scene goes black one frame too early, then cuts to a bright one:
      // the black frame is a jump of its own, before the cut's moment.
      {"one black frame just before a cut into a bright scene",
       drift([&](auto& p) {
         for (size_t k = 0; k < p.size(); ++k)
           p[k] = k + 1 < jumpFrame ? pattern(int(k), 0.4) : k < jumpFrame ? pattern(0, 0.0) : pattern(int(k), 1.0, 3, 60);
       }),
       {{jumpFrame, "cut"}}, 1, 0},
      {"a jump one frame after its cut",
       drift([&](auto& p) { for (size_t k = jumpFrame; k < p.size(); ++k) p[k] = pattern(int(k), 1.0, 3); }),
       {{jumpFrame - 1, "cut a frame earlier"}}, 1, 0},
      {"a jump eight frames after its cut",
       drift([&](auto& p) { for (size_t k = jumpFrame; k < p.size(); ++k) p[k] = pattern(int(k), 1.0, 3); }),
       {{jumpFrame - 8, "cut eight frames earlier"}}, 1, 0},
      {"a jump out of something and back",
       drift([&](auto& p) { for (size_t k = jumpFrame; k < jumpFrame + Fps / 2; ++k) p[k] = pattern(0, 0.3, 5); }), {}, 2, 0},
      // The picture stops, then drifts on from where it stood.
      {"a freeze of a second and a half", drift([&](auto& p) { hold(p, jumpFrame, 30); }), {}, 0, 1},
      {"a still of exactly one second", drift([&](auto& p) { hold(p, jumpFrame, Fps); }), {}, 0, 0},
      {"a black hold of two seconds",
       drift([&](auto& p) { for (size_t k = jumpFrame - Fps; k < jumpFrame + Fps; ++k) p[k] = pattern(0, 0.0); }),
       {{jumpFrame - Fps, "fade snapped"}, {jumpFrame + Fps, "snap back"}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MotionEvent> events = findMotionEvents(measured(c.pictures), c.cuts, Fps, MotionLimits{});
    EXPECT_EQ(faults(events, MotionEvent::Jump), c.jumpsAway);
    EXPECT_EQ(faults(events, MotionEvent::Freeze), c.freezes);
    EXPECT_EQ(motionFails(events), c.jumpsAway + c.freezes > 0);
  }
}

namespace {

// A picture part `weight` of the way from `from` to `to`.
GreyPicture blend(const GreyPicture& from, const GreyPicture& to, double weight) {
  GreyPicture p = from;
  for (size_t i = 0; i < p.pixels.size(); ++i)
    p.pixels[i] = uint8_t(std::lround((1 - weight) * from.pixels[i] + weight * to.pixels[i]));
  return p;
}

// `seconds` of a drift of `speed` pixels a frame at `fps`, cut at `cutFrame`
// to another picture that drifts on (no cut when cutFrame is 0); `edit`
// changes the pictures after.
template <class Edit>
std::vector<GreyPicture> shots(int fps, double seconds, double speed, size_t cutFrame, Edit edit) {
  std::vector<GreyPicture> pictures;
  for (size_t k = 0; k < size_t(seconds * fps); ++k)
    pictures.push_back(pattern(double(k) * speed, 1.0, cutFrame > 0 && k >= cutFrame ? 3 : 0));
  edit(pictures);
  return pictures;
}

// A cut's settling as recordings of the show measure it: one more step a few
// frames after the cut (2 at 60 fps, 3 at 20 and 30, 6 at 144), a change of
// about 6.5 levels where the frames around change 2.4. Here a share of the
// old picture stays in the new one until then.
void settle(std::vector<GreyPicture>& p, size_t cutFrame, size_t letGo, double speed) {
  const GreyPicture old = pattern(double(cutFrame - 1) * speed, 1.0);
  for (size_t k = cutFrame; k < cutFrame + letGo; ++k) p[k] = blend(old, p[k], 0.9);
}

}  // namespace

// A glitch is a picture that leaves and comes back within three frames: no
// cut explains it, even on the cut's own frame, and a cut excuses nothing
// after its frame. A cut's own change, and its settling, pass.
TEST(MotionCheck, GlitchesAtCutsOrNot) {
  const size_t cut = 120;
  auto black = [](std::vector<GreyPicture>& p, size_t from, size_t count) {
    for (size_t k = from; k < from + count; ++k) p[k] = pattern(0, 0.0);
  };
  struct Case {
    const char* name;
    int fps;
    std::vector<GreyPicture> pictures;
    std::vector<ScriptCut> cuts;
    int jumpsAway, glitches;
  } cases[] = {
      {"two black frames five frames after a cut at 60 fps", 60,
       shots(60, 4, 0.3, cut, [&](auto& p) { black(p, cut + 5, 2); }), {{cut, "cut"}}, 0, 1},
      // At 20 fps a drift of a third of a pixel changes about 2 levels a
      // frame, so a pop of 8 stays below four times that: no jump.
      {"a one-frame pop of 8 levels in a calm scene", 20,
       shots(20, 6, 0.35, 0, [](auto& p) { p[60] = pattern(60 * 0.35, 1.0, 0, 8); }), {}, 0, 1},
      {"a real cut at 144 fps with its settling", 144,
       shots(144, 3, 0.38, cut, [&](auto& p) { settle(p, cut, 6, 0.38); }), {{cut, "cut"}}, 0, 0},
      {"a real cut at 60 fps with its settling", 60,
       shots(60, 4, 0.38, cut, [&](auto& p) { settle(p, cut, 2, 0.38); }), {{cut, "cut"}}, 0, 0},
      {"a real cut at 20 fps with its settling", 20,
       shots(20, 12, 0.38, cut, [&](auto& p) { settle(p, cut, 3, 0.38); }), {{cut, "cut"}}, 0, 0},
      {"a glitch on a cut's own frame", 60,
       shots(60, 4, 0.3, 0, [&](auto& p) { p[cut] = pattern(cut * 0.3, 1.0, 3); }), {{cut, "cut"}}, 0, 1},
      {"a three-frame glitch three frames after a cut", 60,
       shots(60, 4, 0.3, cut, [&](auto& p) { black(p, cut + 3, 3); }), {{cut, "cut"}}, 0, 1},
      {"a two-frame glitch in a fast drift at 30 fps", 30,
       shots(30, 6, 1.0, 0, [&](auto& p) { for (size_t k = 90; k < 92; ++k) p[k] = pattern(double(k), 0.6, 5); }),
       {}, 0, 1},
      // Four frames away are past a glitch's reach: their way back is a jump,
      // and no cut explains it.
      {"four black frames after a cut that come back", 60,
       shots(60, 4, 0.3, cut, [&](auto& p) { black(p, cut + 3, 4); }), {{cut, "cut"}}, 2, 0},
      {"a cut whose new picture stays", 60, shots(60, 4, 0.3, cut, [](auto&) {}), {{cut, "cut"}}, 0, 0},
      {"a cut that stays for four frames, then another", 60,
       shots(60, 4, 0.3, cut, [&](auto& p) { for (size_t k = cut + 4; k < p.size(); ++k) p[k] = pattern(k * 0.3, 1.0, 5); }),
       {{cut, "cut"}, {cut + 4, "cut again"}}, 0, 0},
      // A step of light that stays is no glitch, whatever moves after it.
      {"a snap to a brighter picture", 20,
       shots(20, 6, 0.35, 0, [](auto& p) { for (size_t k = 60; k < p.size(); ++k) p[k] = pattern(k * 0.35, 1.0, 0, 30); }),
       {{60, "fade snapped"}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MotionEvent> events = findMotionEvents(measured(c.pictures), c.cuts, c.fps, MotionLimits{});
    EXPECT_EQ(faults(events, MotionEvent::Jump), c.jumpsAway);
    EXPECT_EQ(faults(events, MotionEvent::Glitch), c.glitches);
    EXPECT_EQ(faults(events, MotionEvent::Freeze), 0);
    EXPECT_EQ(motionFails(events), c.jumpsAway + c.glitches > 0);
  }
}

// The timeline's first frame cuts from the loading screen to the opening
// shot, which leaves the loading camera at the origin in a fast glide: at 144
// fps the next twenty frames change 7 to 27 levels each, rising and falling
// smoothly, against 0.5 around them. Each stays within 1.26 times the smaller
// change beside it, so none stands alone as a jump; the cut itself does, and
// fails where the script has no cut.
TEST(MotionCheck, AFastGlideAfterACutIsNoJump) {
  const double glide[] = {2.7, 3.0, 3.3, 4.2, 4.3, 3.9, 3.4, 3.0, 2.4, 2.2, 1.9, 1.7, 1.5, 1.4, 1.3, 1.2, 1.2, 1.1, 1.0};
  const size_t cut = 150;
  std::vector<GreyPicture> p;
  double shift = 0;
  for (size_t k = 0; k < 3 * 144; ++k) {
    shift += k > cut && k - cut - 1 < std::size(glide) ? glide[k - cut - 1] : 0.08;
    p.push_back(pattern(shift, 1.0, k >= cut ? 3 : 0));
  }
  const std::vector<FrameMeasure> frames = measured(p);
  const std::vector<MotionEvent> scripted = findMotionEvents(frames, {{cut, "timeline starts"}}, 144, MotionLimits{});
  EXPECT_FALSE(motionFails(scripted));
  ASSERT_EQ(scripted.size(), 1u);
  EXPECT_EQ(scripted[0].frame, cut);
  const std::vector<MotionEvent> unscripted = findMotionEvents(frames, {}, 144, MotionLimits{});
  EXPECT_EQ(faults(unscripted, MotionEvent::Jump), 1);
  EXPECT_TRUE(motionFails(unscripted));
}

TEST(MotionCheck, AGlitchIsListedWithItsFramesAndItsCut) {
  std::vector<GreyPicture> p = shots(60, 4, 0.3, 0, [](auto&) {});
  for (size_t k = 100; k < 102; ++k) p[k] = pattern(0, 0.0);
  const std::vector<MotionEvent> events =
      findMotionEvents(measured(p, 1000), {{1100, "the one"}}, 60, MotionLimits{});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, MotionEvent::Glitch);
  EXPECT_EQ(events[0].frame, 1100u);
  EXPECT_EQ(events[0].lastFrame, 1101u);
  EXPECT_EQ(events[0].cut, 0);
  EXPECT_GT(events[0].change, 100.0);
  EXPECT_LT(events[0].back, 10.0);   // three frames of drift
  // A folder of stills that skips frames has no neighbours to come back to.
  std::vector<FrameMeasure> frames = measured(p, 1000);
  for (size_t k = 102; k < frames.size(); ++k) frames[k].frame += 10;
  for (const MotionEvent& e : findMotionEvents(frames, {{1100, "the one"}}, 60, MotionLimits{}))
    EXPECT_NE(e.kind, MotionEvent::Glitch);
}

TEST(MotionCheck, AJumpAtACutIsListedWithIt) {
  std::vector<GreyPicture> p = drift([](auto&) {});
  for (size_t k = 50; k < p.size(); ++k) p[k] = pattern(int(k), 0.4, 2);
  const std::vector<ScriptCut> cuts = {{10, "early"}, {50, "the one"}};
  const std::vector<MotionEvent> events = findMotionEvents(measured(p), cuts, Fps, MotionLimits{});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, MotionEvent::Jump);
  EXPECT_EQ(events[0].frame, 50u);
  EXPECT_EQ(events[0].cut, 1);
  EXPECT_GT(events[0].change, 4 * events[0].neighbourhood);
}

TEST(MotionCheck, FrameNumbersOfARecordingThatStartsLater) {
  // A recording made with --from 2.5 at 20 fps begins with composed frame 50,
  // and its cuts are matched by that number, not by its own position.
  EXPECT_EQ(firstRecordedFrame(2.5, 20), 50u);
  EXPECT_EQ(firstRecordedFrame(2.3, 10), 23u);   // a decimal moment just below a whole frame
  EXPECT_EQ(firstRecordedFrame(0, 144), 0u);
  std::vector<GreyPicture> p = drift([](auto&) {});
  for (size_t k = 30; k < p.size(); ++k) p[k] = pattern(int(k), 1.0, 3);
  const std::vector<FrameMeasure> frames = measured(p, 50);
  EXPECT_FALSE(motionFails(findMotionEvents(frames, {{80, "cut"}}, Fps, MotionLimits{})));
  EXPECT_TRUE(motionFails(findMotionEvents(frames, {{30, "cut by position"}}, Fps, MotionLimits{})));
}

// The recorded frames of a recording at these rates; at a rate the recorder
// steps finer (24 and 12 frames a second) the show's clock runs 2 and 3 steps
// a frame, and the loading steps and the timeline's moments fall between
// frames.
const int CutRates[] = {10, 20, 30, 60, 144, 24, 12};

// The cuts come from the engine's scripts: every loading frame, the
// timeline's first frame, and the holds after a step that changes the picture
// at once; the glides of the landscape's shots are no cuts.
TEST(ScriptCuts, FollowTheTimelineAtTheRecordersRate) {
  for (int fps : CutRates) {
    SCOPED_TRACE(fps);
    const std::vector<ScriptCut> cuts = scriptCuts(fps);
    const uint64_t steps = uint64_t(recordingStepsPerFrame(fps));
    // The loading steps' recorded frames, every one a cut; the next frame is
    // the first that shows the timeline.
    const uint64_t loadingSteps = uint64_t(loadingFrameCount()), loading = (loadingSteps + steps - 1) / steps;
    ASSERT_GT(cuts.size(), loading);
    for (uint64_t k = 0; k < loading; ++k) EXPECT_EQ(cuts[k].frame, k);
    EXPECT_EQ(cuts[loading].frame, loading) << "the timeline's first frame";
    // Each hold ends at the first step past its time, so a moment of the
    // timeline lies up to one frame per hold before it later than its seconds.
    const double timelineStart = double(loadingSteps) / double(steps);   // in frames
    auto cutNear = [&](double seconds) {
      double holds = 0, before = 0;
      for (int i = 0; i < TimelineStepCount && holds < seconds - 1e-6; ++i)
        if (TimelineScript[i].op == OpHold) holds += TimelineScript[i].v[0], ++before;
      const double frame = timelineStart + seconds * fps;
      for (const ScriptCut& c : cuts)
        if (double(c.frame) >= frame - 1 && double(c.frame) <= frame + before + 1) return true;
      return false;
    };
    // Scene 3 cuts to the ring group in the dark, then places the eye and
    // snaps the picture white one second later; scene 5 cuts to the origin.
    for (int scene = 2; scene <= sceneCount(); ++scene) EXPECT_TRUE(cutNear(sceneStart(scene))) << "scene " << scene;
    EXPECT_TRUE(cutNear(sceneStart(3) + 1));
    for (size_t k = 1; k < cuts.size(); ++k) EXPECT_GT(cuts[k].frame, cuts[k - 1].frame);
    // Nothing between the snap and the ring scene: the shots there glide.
    for (const ScriptCut& c : cuts) {
      const double t = (double(c.frame) - timelineStart) / fps;
      EXPECT_FALSE(t > sceneStart(3) + 1.5 && t < sceneStart(4) - 0.5) << c.what << " at " << t;
    }
    EXPECT_LE((double(cuts.back().frame) - timelineStart) / fps, timelineLength());
  }
}

namespace {
// A virtual clock of the test's own, to run the timeline's holds as the
// recorder does: one step's time per composed step, every heldSteps-th step
// from the first a recorded frame.
int heldRate = 1, heldSteps = 1;
uint64_t heldStep = 0, heldRecorded = 0;
float heldClock() { return float(double(heldStep) / heldRate); }
void heldFrame() {
  if (heldStep % uint64_t(heldSteps) == 0) ++heldRecorded;
  ++heldStep;
}

// Where each step of the timeline shows, in a recording at `fps`: the step of
// the show's clock at which the hold that follows it begins (for a hold, its
// own first step), and the recorded frame that first shows it, the next one
// composed at or after that step.
struct Showing {
  std::vector<uint64_t> step, frame;
  int steps = 1;   // steps of the clock a recorded frame
};
Showing showingFrames(int fps) {
  Showing showing;
  showing.steps = recordingStepsPerFrame(fps);
  showing.step.assign(size_t(TimelineStepCount), 0);
  showing.frame.assign(size_t(TimelineStepCount), 0);
  float (*savedClock)() = demoClock;
  void (*savedFrame)() = demoFrame;
  demoClock = heldClock;
  demoFrame = heldFrame;
  heldRate = fps * showing.steps;
  heldSteps = showing.steps;
  heldStep = heldRecorded = 0;
  for (int k = 0; k < loadingFrameCount(); ++k) heldFrame();
  size_t waiting = 0;   // the steps from here on wait for the next hold
  for (int i = 0; i < TimelineStepCount; ++i)
    if (TimelineScript[i].op == OpHold) {
      for (size_t k = waiting; k <= size_t(i); ++k) showing.step[k] = heldStep, showing.frame[k] = heldRecorded;
      waiting = size_t(i) + 1;
      holdFor(TimelineScript[i].v[0], false, nullptr);
    }
  demoClock = savedClock;
  demoFrame = savedFrame;
  return showing;
}

// The kinds of step whose change shows whole in the next frame, by the
// script's own table of operations: all but the scene marks, the holds, the
// overlays' glides, the fades, and the camera shots that glide (a step limit
// of 0 or more); a shot with a negative limit is a camera cut.
bool showsAtOnce(const ScriptStep& step) {
  switch (step.op) {
    case OpScene:
    case OpHold:
    case OpMoveOverlay:
    case OpFade: return false;
    case OpShot: return step.v[6] < 0;
    default: return true;
  }
}
}  // namespace

// Every step that changes the picture at once is named in the cut at the frame
// where the timeline shows it, whatever else changes in that frame: a kind
// dropped from the cuts (the camera cuts, say) fails here even where another
// kind's cut falls on the same frame or a fraction of a second later.
TEST(ScriptCuts, NameEachKindOfCutAtTheFrameTheTimelineShowsIt) {
  for (int fps : CutRates) {
    SCOPED_TRACE(fps);
    const std::vector<ScriptCut> cuts = scriptCuts(fps);
    const std::vector<uint64_t> showing = showingFrames(fps).frame;
    std::vector<int> kinds;
    int cameraCuts = 0;
    for (int i = 0; i < TimelineStepCount; ++i) {
      const ScriptStep& step = TimelineScript[i];
      if (!showsAtOnce(step)) continue;
      if (std::find(kinds.begin(), kinds.end(), int(step.op)) == kinds.end()) kinds.push_back(int(step.op));
      cameraCuts += step.op == OpShot;
      const ScriptCut* cut = nullptr;
      for (const ScriptCut& c : cuts)
        if (c.frame == showing[size_t(i)]) cut = &c;
      ASSERT_NE(cut, nullptr) << "no cut at frame " << showing[size_t(i)] << " for step " << i;
      EXPECT_NE(std::find(cut->steps.begin(), cut->steps.end(), step.op), cut->steps.end())
          << "step " << i << " (op " << int(step.op) << ") missing from the cut \"" << cut->what << "\"";
    }
    // The script's home, counted once: fourteen kinds of step change the
    // picture at once, among them the two camera cuts, to the landscape in
    // the dark (scene 3) and to the origin for the orbit (scene 5).
    EXPECT_EQ(kinds.size(), 14u);
    EXPECT_EQ(cameraCuts, 2);
    // And nothing else is a cut: every timeline cut is some step's frame.
    for (const ScriptCut& c : cuts)
      if (c.frame > showing.front())
        EXPECT_FALSE(c.steps.empty()) << c.what;
  }
}

// A cut's moment is where the hold before it ends. Where that moment lies a
// fraction of a frame before the cut's frame, it falls inside the frame
// before; where it lies on that frame's own start, or one whole frame before
// it (the float clock rounding an exact moment down), on a frame's own start.
// At a rate stepped finer a hold starts on a step, which may lie inside a
// frame: the timeline starts after 15 loading steps, half a frame into one
// at 2 steps a frame, on a frame's own step at 3.
TEST(ScriptCuts, MarkTheCutsWhoseMomentFallsBetweenTwoFrames) {
  struct Rate {
    int fps;
    bool between;   // whether any timeline cut's moment falls between frames
  };
  // Every hold lasts whole seconds but the orbit's 0.2 s in the dark, whole
  // frames at all these rates but 144 (28.8 frames) and whole steps at 36 a
  // second but not that one (7.2); at 48 steps a second the timeline starts
  // half a frame into one, and the holds after it with it.
  for (const Rate rate : {Rate{10, false}, Rate{20, false}, Rate{30, false}, Rate{60, false}, Rate{144, true},
                          Rate{24, true}, Rate{12, true}}) {
    const int fps = rate.fps;
    SCOPED_TRACE(fps);
    const std::vector<ScriptCut> cuts = scriptCuts(fps);
    const Showing showing = showingFrames(fps);
    const uint64_t timelineFrame = showing.frame.front();
    int between = 0;
    for (const ScriptCut& c : cuts) {
      if (c.frame <= timelineFrame) {   // the loading frames and the timeline's first
        EXPECT_FALSE(c.betweenFrames) << c.what;
        continue;
      }
      int before = -1;
      for (int i = 0; i < TimelineStepCount; ++i)
        if (TimelineScript[i].op == OpHold && showing.frame[size_t(i)] < c.frame) before = i;
      ASSERT_GE(before, 0) << c.what;
      // The moment, in recorded frames: where the hold before began, plus its seconds.
      const double moment = double(showing.step[size_t(before)]) / showing.steps +
                            double(TimelineScript[before].v[0]) * fps;
      const double overrun = double(c.frame) - moment;
      ASSERT_GT(overrun, -1e-3) << c.what;
      ASSERT_LT(overrun, 1 + 1e-3) << c.what;
      EXPECT_EQ(c.betweenFrames, overrun > 1e-3 && overrun < 1 - 1e-3) << c.what << ": overrun " << overrun;
      between += c.betweenFrames;
    }
    EXPECT_EQ(between > 0, rate.between);
  }
}

// The show's own cuts at 144 fps: a jump on the frame before a cut passes only
// where the cut's moment falls inside that frame.
TEST(MotionCheck, TheFrameBeforeAShowCutPassesOnlyWhereTheMomentFallsInIt) {
  const int fps = 144;
  const size_t jump = 200;   // the jump's place among the pictures
  const std::vector<FrameMeasure> drifting = measured(shots(fps, 3, 0.38, jump, [](auto&) {}));
  const std::vector<ScriptCut> cuts = scriptCuts(fps);
  int excused = 0, failed = 0;
  for (const ScriptCut& c : cuts) {
    if (c.frame <= uint64_t(loadingFrameCount())) continue;
    SCOPED_TRACE(c.what);
    std::vector<FrameMeasure> frames = drifting;
    for (FrameMeasure& m : frames) m.frame += c.frame - 1 - jump;   // the jump on the frame before the cut
    const std::vector<MotionEvent> events = findMotionEvents(frames, cuts, fps, MotionLimits{});
    EXPECT_EQ(faults(events, MotionEvent::Jump), c.betweenFrames ? 0 : 1);
    EXPECT_EQ(motionFails(events), !c.betweenFrames);
    ++(c.betweenFrames ? excused : failed);
  }
  // The orbit's cut falls between frames at this rate; the others on frames.
  EXPECT_GT(excused, 0);
  EXPECT_GT(failed, 0);
}
