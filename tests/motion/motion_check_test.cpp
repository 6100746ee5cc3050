// The motion check on small made-up recordings: grey pictures that drift a
// little every frame, with a jump, a standstill or a black hold put in, and
// the script's cuts as the check reads them from the engine's timeline.
#include "motion.h"
#include "demo/demo.h"
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int Fps = 20;

// A soft diagonal pattern moved `shift` pixels to the right, at a brightness
// of `scale` (0 is black).
GreyPicture pattern(int shift, double scale, int seed = 0) {
  GreyPicture p;
  p.pixels.resize(size_t(GreyWidth) * GreyHeight);
  for (int y = 0; y < GreyHeight; ++y)
    for (int x = 0; x < GreyWidth; ++x) {
      const double wave = 0.5 + 0.5 * std::sin((x - shift) * 0.11 + y * 0.05 + seed * 1.7);
      p.pixels[size_t(y) * GreyWidth + x] = uint8_t(std::lround(scale * (40 + 180 * wave)));
    }
  return p;
}

// What a recording of these pictures measures, its first frame numbered `first`.
std::vector<FrameMeasure> measured(const std::vector<GreyPicture>& pictures, uint64_t first = 0) {
  std::vector<FrameMeasure> out;
  for (size_t k = 0; k < pictures.size(); ++k)
    out.push_back(measureFrame(pictures[k], k > 0 ? &pictures[k - 1] : nullptr, first + k));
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
  for (const MotionEvent& e : events) n += e.kind == kind && (kind == MotionEvent::Freeze || e.cut < 0);
  return n;
}

}  // namespace

TEST(MotionMeasure, LevelAndChangeOfAPictureAfterItsPredecessor) {
  const GreyPicture a = pattern(0, 1.0), dark = pattern(0, 0.0);
  const FrameMeasure first = measureFrame(a, nullptr, 7);
  EXPECT_EQ(first.frame, 7u);
  EXPECT_EQ(first.change, 0.0);
  EXPECT_NEAR(first.level, 130, 5);
  EXPECT_EQ(measureFrame(a, &a, 8).change, 0.0);
  // From the pattern to black: every pixel drops by its own level.
  const FrameMeasure toBlack = measureFrame(dark, &a, 8);
  EXPECT_EQ(toBlack.level, 0.0);
  EXPECT_NEAR(toBlack.change, first.level, 1e-9);
  // One pixel of drift changes far less than a new picture does.
  EXPECT_LT(measureFrame(pattern(1, 1.0), &a, 8).change, 15.0);
  EXPECT_GT(measureFrame(pattern(0, 1.0, 3), &a, 8).change, 40.0);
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
      // The glow and the cut transition carry a cut over eight frames.
      {"a jump eight frames after its cut",
       drift([&](auto& p) { for (size_t k = jumpFrame; k < p.size(); ++k) p[k] = pattern(int(k), 1.0, 3); }),
       {{jumpFrame - 8, "cut eight frames earlier"}}, 0, 0},
      {"a jump nine frames after its cut",
       drift([&](auto& p) { for (size_t k = jumpFrame; k < p.size(); ++k) p[k] = pattern(int(k), 1.0, 3); }),
       {{jumpFrame - 9, "cut nine frames earlier"}}, 1, 0},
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

// The cuts come from the engine's scripts: every loading frame, the
// timeline's first frame, and the holds after a step that changes the picture
// at once; the glides of the landscape's shots are no cuts.
TEST(ScriptCuts, FollowTheTimelineAtTheRecordersRate) {
  for (int fps : {10, 20, 30, 60, 144}) {
    SCOPED_TRACE(fps);
    const std::vector<ScriptCut> cuts = scriptCuts(fps);
    const uint64_t loading = uint64_t(loadingFrameCount());
    ASSERT_GT(cuts.size(), loading);
    for (uint64_t k = 0; k < loading; ++k) EXPECT_EQ(cuts[k].frame, k);
    EXPECT_EQ(cuts[loading].frame, loading) << "the timeline's first frame";
    // Each hold ends at the first frame past its time, so a moment of the
    // timeline lies up to one frame per hold before it later than its seconds.
    auto cutNear = [&](double seconds) {
      double holds = 0, before = 0;
      for (int i = 0; i < TimelineStepCount && holds < seconds - 1e-6; ++i)
        if (TimelineScript[i].op == OpHold) holds += TimelineScript[i].v[0], ++before;
      const double frame = double(loading) + seconds * fps;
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
      const double t = (double(c.frame) - double(loading)) / fps;
      EXPECT_FALSE(t > sceneStart(3) + 1.5 && t < sceneStart(4) - 0.5) << c.what << " at " << t;
    }
    EXPECT_LE(double(cuts.back().frame - loading) / fps, timelineLength());
  }
}
