// The whole demo recorded to stills on the virtual clock, each checked for
// what the timeline must show at that moment: the loading bar step by step,
// the logo, the landscape, the picture strip, the closing logo, black where a
// fade ends; and the run ends with the orderly shutdown.
//
// 16 frames per second, not fewer: below 15 the engine clamps the rate it
// divides its motion by, so fades would no longer reach black in their holds.
// The recorder steps 16 finer (32 steps a second, every 2nd recorded), so the
// whole show is checked on a stepped clock too.
#include "record_support.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
constexpr int Fps = 16;

// The progress bar: drawn additively at full colour and brightened by the
// composite, it stands far above the dark floor around it.
constexpr double BarTop = 0.895, BarBottom = 0.925;
constexpr int BarLevel = 100;

// Right end of the bar as a fraction of the width (0 when there is none).
double barEnd(const Picture& p) {
  int end = 0;
  for (int x = 0; x < p.width; ++x)
    for (int y = int(BarTop * p.height); y <= int(BarBottom * p.height); ++y) {
      const uint8_t* c = p.at(x, y);
      if ((c[0] + c[1] + c[2]) / 3 > BarLevel) {
        end = x + 1;
        break;
      }
    }
  return double(end) / p.width;
}

bool green(int r, int g, int b) { return g > r + 20 && g > b + 20; }

std::string latin2(const std::string& utf8) { return toCodePage(utf8, "ISO-8859-2"); }

// Best match of a picture along its row, searched around the expected left
// edge; returns the correlation and sets the left edge found (fraction).
double findAlongRow(const Picture& still, const Picture& piece, double expectedX, double y, double& foundX) {
  double best = -2;
  const int search = int(0.08 * still.width);
  for (int dx = -search; dx <= search; ++dx) {
    const int x = int(std::lround(expectedX * still.width)) + dx;
    const double c = correlationAt(still, x, int(std::lround(y * still.height)), piece);
    if (c > best) {
      best = c;
      foundX = double(x) / still.width;
    }
  }
  return best;
}
}  // namespace

// Each loading frame is one step of the show's clock: a recording shows every
// one of them where its rate is not stepped finer (20 frames a second), and
// every k-th where the show runs k steps a frame (16 at 32 steps a second, 12
// at 36); its first frame at or after the timeline's first step shows the
// timeline.
TEST(RecordDemo, LoadingBarGrowsStepByStepAndIsGoneWhenTheTimelineBegins) {
  // The widths the loading screen sets before each of its fifteen frames.
  const std::vector<double> widths = {0.08, 0.1, 0.17, 0.21, 0.22, 0.5, 0.7, 0.74,
                                     0.77, 0.8, 0.84, 0.88, 0.91, 0.94, 0.96};
  const int LoadingFrames = loadingFrames();
  ASSERT_EQ(int(widths.size()), LoadingFrames);
  struct Rate {
    int fps, steps;
  };
  for (const Rate rate : {Rate{20, 1}, Rate{16, 2}, Rate{12, 3}}) {
    SCOPED_TRACE(std::to_string(rate.fps) + " frames a second");
    ASSERT_EQ(showStepsPerFrame(rate.fps), rate.steps);
    const int timelineFrame = (LoadingFrames + rate.steps - 1) / rate.steps;
    // Half way through each frame's time: the still shows that frame at any rate.
    auto moment = [&](int frame) { return (frame + 0.5) / rate.fps; };
    std::vector<std::string> args = {"--fps", std::to_string(rate.fps), "--size", "640x480", "--to", "1.2"};
    for (int frame = 0; frame <= timelineFrame; ++frame) {
      args.push_back("--still");
      args.push_back(std::to_string(moment(frame)));
    }
    RecordRun run = runRecorder("record_loading", args, "stills");
    ASSERT_TRUE(run.result.exited) << run.result.err;
    ASSERT_EQ(run.result.status, 0) << run.result.err;

    for (int frame = 0; frame < timelineFrame; ++frame) {
      SCOPED_TRACE("recorded frame " + std::to_string(frame));
      const Picture still = loadPicture(run.output + "/" + stillName(moment(frame)));
      ASSERT_EQ(still.width, 640);
      // Half the smallest step between two widths (0.21 to 0.22) tells every step apart.
      EXPECT_NEAR(barEnd(still), widths[size_t(frame * rate.steps)], 0.005);
    }
    // The frame that shows the timeline's first step: the bar is hidden. Along
    // the bar's rows the picture is no brighter than just above them.
    const Picture first = loadPicture(run.output + "/" + stillName(moment(timelineFrame)));
    const Picture last = loadPicture(run.output + "/" + stillName(moment(timelineFrame - 1)));
    const Box bar = {0, BarTop, 0.95, BarBottom}, above = {0, 0.85, 0.95, 0.88};
    EXPECT_GT(meanLevel(last, bar) - meanLevel(last, above), 60);
    EXPECT_LT(meanLevel(first, bar) - meanLevel(first, above), 20);
    if (!HasFailure()) removeRunFolder(run.root);
  }
}

TEST(RecordDemo, EverySceneShowsWhatTheTimelineSaysAndTheRunEndsInOrder) {
  const double s2 = sceneStart(2, Fps), s3 = sceneStart(3, Fps), s4 = sceneStart(4, Fps);
  const double s5 = sceneStart(5, Fps), s6 = sceneStart(6, Fps), end = sceneStart(7, Fps);
  // The strip starts gliding after the ring scene's first hold of 6 s.
  const double glide = s4 + 6;

  enum Kind { Black, LogoShown, LogoAbsent, Landscape, NoLandscape, Strip, ClosingShown, ClosingAbsent };
  struct Moment {
    const char* what;
    double seconds;
    Kind kind;
  };
  const Moment moments[] = {
      {"opening scene, before the logo", s2 - 1, LogoAbsent},
      {"opening scene has no landscape", s2 - 1, NoLandscape},
      {"logo has slid in", s2 + 5.5, LogoShown},
      {"logo while the picture fades", s2 + 8, LogoShown},
      {"the cut to the landscape, in black", s3 + 0.5, Black},
      // Shots whose eye stands 2 to 4 units up, looking down on the ring group;
      // the low shots later in the scene look up at the rings instead.
      {"landscape after the snap to white", s3 + 2, Landscape},
      {"landscape, fifth shot", s3 + 16, Landscape},
      {"landscape, eighth shot", s3 + 28, Landscape},
      {"strip 3 s into its glide", glide + 3, Strip},
      {"strip 5 s into its glide", glide + 5, Strip},
      {"end of the ring scene's fade", s5 - 0.1, Black},
      {"the cut to the orbit", s5 + 0.1, Black},
      {"orbit scene: no landscape, no logo", s5 + 10, NoLandscape},
      {"orbit scene has no closing logo", s5 + 10, ClosingAbsent},
      {"end of the orbit's fade", s6 - 0.1, Black},
      {"closing logo, faded in", s6 + 6, ClosingShown},
      {"closing logo, before its fade", s6 + 8, ClosingShown},
      {"end of the demo", end - 0.1, Black},
  };
  std::vector<std::string> args = {"--fps", std::to_string(Fps), "--size", "256x192"};
  for (const Moment& m : moments) {
    args.push_back("--still");
    args.push_back(std::to_string(m.seconds));
  }
  RecordRun run = runRecorder("record_demo", args, "stills");
  ASSERT_TRUE(run.result.exited) << "killed after the timeout";

  // The orderly end: status 0 and the three closing lines last on stdout.
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  const std::string closing = latin2("\033[1m\033[39mg_Int: \033[0m\033[39mAblakok bezárása...") +
                              latin2("\033[1m\033[39m\ne_Int: \033[0m\033[39mTárolók felszabadítása...\n") +
                              latin2("\033[1m\033[39me_Int: \033[0m\033[39mProgram lezárása...\n");
  const std::string& out = run.result.out;
  ASSERT_GE(out.size(), closing.size());
  EXPECT_EQ(out.substr(out.size() - closing.size()), closing);
  // The display negotiation reports the first mode entered, whatever --size says.
  EXPECT_NE(out.find(latin2("Aktiválás 1024x768:32\n")), std::string::npos);
  EXPECT_EQ(out.find("SIKERTELEN"), std::string::npos);

  const int w = 256, h = 192;
  const Picture openingLogo = loadPicture(stageDir() + "/DATA/tex/elogo.tga", w, h);
  const Picture closingLogo = loadPicture(stageDir() + "/DATA/tex/vlogo.tga", w, h);
  ASSERT_EQ(openingLogo.width, w);
  ASSERT_EQ(closingLogo.width, w);
  for (const Moment& m : moments) {
    SCOPED_TRACE(std::string(m.what) + " at " + std::to_string(m.seconds) + " s");
    const Picture still = loadPicture(run.output + "/" + stillName(m.seconds));
    ASSERT_EQ(still.width, w) << "no still";
    ASSERT_EQ(still.height, h);
    // The logos cover the whole screen; the blue channel compares them, since
    // the particles that share the closing scene are yellow and leave it low.
    switch (m.kind) {
      case Black: EXPECT_LE(meanLevel(still, Whole), 3); break;
      case LogoShown: EXPECT_GT(correlation(still, openingLogo, Whole, 2), 0.5); break;
      case LogoAbsent: EXPECT_LT(correlation(still, openingLogo, Whole, 2), 0.3); break;
      case ClosingShown: EXPECT_GT(correlation(still, closingLogo, Whole, 2), 0.5); break;
      case ClosingAbsent: EXPECT_LT(correlation(still, closingLogo, Whole, 2), 0.3); break;
      // Grass and terrain fill the lower part of the picture.
      case Landscape: EXPECT_GE(fractionWhere(still, {0, 0.6, 1, 1}, green), 0.5); break;
      case NoLandscape: EXPECT_LT(fractionWhere(still, {0, 0.6, 1, 1}, green), 0.05); break;
      case Strip: {
        // Picture k starts at x = 1 + 0.28 (k - 1), odd ones at height 0.82,
        // even ones at 0.72, and travels left at 0.2 screen widths a second.
        // (The engine divides by the rate it measures, 61/62 of the clock's,
        // so the strip runs a little ahead of that; the search allows it.)
        int found = 0;
        for (int k = 1; k <= 9; ++k) {
          const double x = 1 + 0.28 * (k - 1) - 0.2 * (m.seconds - glide);
          if (x < 0.02 || x + 0.24 > 0.98) continue;  // only pictures wholly on screen
          SCOPED_TRACE("strip picture " + std::to_string(k));
          const Picture piece = loadPicture(stageDir() + "/DATA/tex/ef_" + std::to_string(k) + ".tga",
                                            int(std::lround(0.24 * w)), int(std::lround(0.18 * h)));
          const double row = k % 2 ? 0.82 : 0.72, otherRow = k % 2 ? 0.72 : 0.82;
          double foundX = 0, elsewhere = 0;
          const double match = findAlongRow(still, piece, x, row, foundX);
          const double wrongRow = findAlongRow(still, piece, x, otherRow, elsewhere);
          EXPECT_GT(match, 0.4);
          EXPECT_GT(match, wrongRow + 0.1);
          EXPECT_NEAR(foundX, x, 0.06);
          ++found;
        }
        EXPECT_GE(found, 2);
        break;
      }
    }
  }
  if (!HasFailure()) removeRunFolder(run.root);
}
