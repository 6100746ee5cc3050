// zept_record --stages: the frame of a still saved at the boundaries of its
// stages. The stages must be the frame's own (the square the scene is drawn
// into, the copy taken of it, the glow layers, the composite before the glow)
// and taking them must leave the finished frame exactly as it is without.
//
// 640 x 512 makes the scene square 512 pixels, the size of the screen copy,
// so the copy must match the square pixel for pixel; 20 frames per second
// keep the engine at its full glow work (one capture every frame).
#include "record_support.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {
constexpr int Fps = 20;
constexpr int Width = 640, Height = 512, Square = 512;

RecordRun record(const char* tag, bool stages, double moment) {
  std::vector<std::string> args = {"--fps", std::to_string(Fps), "--size",
                                   std::to_string(Width) + "x" + std::to_string(Height), "--still",
                                   std::to_string(moment), "--to", std::to_string(moment + 0.2)};
  if (stages) args.push_back("--stages");
  return runRecorder(tag, args, "stills", true, 600);
}

std::string stagePath(const RecordRun& run, double seconds, const std::string& suffix) {
  std::string name = stillName(seconds);
  return run.output + "/" + name.substr(0, name.size() - 4) + suffix;
}

bool isBlack(int r, int g, int b) { return r + g + b <= 3; }
}  // namespace

TEST(RecordStages, EachStageIsTheFramesOwnAndTakingThemChangesNothing) {
  // The opening scene: the sculpture before the sky, the glow at full strength.
  const double moment = sceneStart(1, Fps) + 2.25;
  const RecordRun plain = record("record_stages_plain", false, moment);
  const RecordRun staged = record("record_stages", true, moment);
  for (const RecordRun* run : {&plain, &staged}) {
    ASSERT_TRUE(run->result.exited);
    ASSERT_EQ(run->result.status, 0) << run->result.err;
  }
  // Without --stages no stage file is written.
  for (const auto& entry : std::filesystem::directory_iterator(plain.output))
    EXPECT_EQ(entry.path().filename().string(), stillName(moment));

  // The finished frame, byte for byte as without the stages.
  EXPECT_EQ(readFile(staged.output + "/" + stillName(moment)), readFile(plain.output + "/" + stillName(moment)));
  const Picture final = loadPicture(staged.output + "/" + stillName(moment));

  // The scene square: the scene in the lower-left S x S pixels of a cleared window.
  const Picture scene = loadPicture(stagePath(staged, moment, "-1-scene.png"));
  ASSERT_EQ(scene.width, Width);
  ASSERT_EQ(scene.height, Height);
  EXPECT_EQ(fractionWhere(scene, {double(Square) / Width, 0, 1, 1}, isBlack), 1.0);
  EXPECT_GT(meanLevel(scene, {0, 0, double(Square) / Width, 1}), 20);

  // The screen copy holds that square, pixel for pixel.
  const Picture copy = loadPicture(stagePath(staged, moment, "-2-copy.png"));
  ASSERT_EQ(copy.width, Square);
  ASSERT_EQ(copy.height, Square);
  EXPECT_EQ(meanDifference(copy, crop(scene, 0, 0, Square, Square)), 0.0);

  // Four glow layers of 8 x 8 pixels, grey (captured as intensity), not black.
  for (int layer = 1; layer <= 4; ++layer) {
    SCOPED_TRACE("glow layer " + std::to_string(layer));
    const Picture glow = loadPicture(stagePath(staged, moment, "-4-glow-" + std::to_string(layer) + ".png"));
    ASSERT_EQ(glow.width, 8);
    ASSERT_EQ(glow.height, 8);
    EXPECT_EQ(fractionWhere(glow, Whole, [](int r, int g, int b) { return r == g && g == b; }), 1.0);
    EXPECT_GT(meanLevel(glow, Whole), 5);
  }
  EXPECT_FALSE(std::filesystem::exists(stagePath(staged, moment, "-4-glow-5.png")));

  // The composite's copies: the square stretched to the window, which the
  // glow layers then only brighten.
  const Picture copies = loadPicture(stagePath(staged, moment, "-3-copies.png"));
  ASSERT_EQ(copies.width, Width);
  EXPECT_GT(correlation(copies, final, Whole), 0.9);
  size_t darker = 0;
  for (size_t i = 0; i < final.rgb.size(); ++i) darker += final.rgb[i] < copies.rgb[i];
  EXPECT_EQ(darker, 0u);
  EXPECT_GT(meanLevel(final, Whole), meanLevel(copies, Whole) + 1);

  // The costs: the five stages in frame order, adding up to the frame.
  std::ifstream costs(stagePath(staged, moment, "-stages.txt"));
  ASSERT_TRUE(costs.good());
  std::vector<std::string> names;
  std::map<std::string, double> ms;
  std::string line;
  while (std::getline(costs, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t split = line.find_last_of(' ');
    std::string name = line.substr(0, line.find_last_not_of(' ', split) + 1);
    names.push_back(name);
    ms[name] = std::stod(line.substr(split + 1));
  }
  const std::vector<std::string> expected = {"scene square", "screen copy", "glow capture", "composite copies",
                                             "glow layers, restore", "frame"};
  EXPECT_EQ(names, expected);
  double sum = 0;
  for (size_t i = 0; i + 1 < expected.size(); ++i) {
    EXPECT_GE(ms[expected[i]], 0.0) << expected[i];
    sum += ms[expected[i]];
  }
  EXPECT_NEAR(sum, ms["frame"], 0.05);
  EXPECT_GT(ms["scene square"], 0.0);

  if (!HasFailure()) {
    removeRunFolder(plain.root);
    removeRunFolder(staged.root);
  }
}
