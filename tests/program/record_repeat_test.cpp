// Repeatable recordings: on the virtual clock two runs with one seed give the
// same pictures byte for byte, another seed changes nothing but the particle
// fountains (which are fire-coloured), and the dual program's way of composing
// a frame (shade work in a child process) gives the same shading.
//
// 5 frames per second and a small picture keep these runs short; the checks
// compare runs with each other, so the engine's clamped rate does not matter.
#include "record_support.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <cstdlib>

namespace {
constexpr int Fps = 5;

std::vector<double> momentsBeforeTheOrbit() {
  return {sceneStart(1, Fps) + 9, sceneStart(3, Fps) + 20, sceneStart(4, Fps) + 20};
}
// In the orbit scene, once the picture has come back from black (the fade
// runs at the clamped rate here, so it takes 15 s) and before it fades again.
std::vector<double> momentsInTheOrbit() {
  const double s5 = sceneStart(5, Fps);
  return {s5 + 16, s5 + 20, s5 + 24};
}

RecordRun record(const char* tag, std::vector<std::string> extra, const std::vector<double>& moments) {
  std::vector<std::string> args = {"--fps", std::to_string(Fps), "--size", "192x144"};
  args.insert(args.end(), extra.begin(), extra.end());
  return runRecorder(tag, withStills(args, moments, 1), "stills", true, 900);
}

Picture stillOf(const RecordRun& run, double seconds) { return loadPicture(run.output + "/" + stillName(seconds)); }
}  // namespace

TEST(RecordSeed, OneSeedRepeatsEveryPictureAnotherMovesOnlyTheFireParticles) {
  std::vector<double> moments = momentsBeforeTheOrbit();
  for (double m : momentsInTheOrbit()) moments.push_back(m);
  const RecordRun first = record("record_seed", {"--seed", "7"}, moments);
  const RecordRun again = record("record_seed", {"--seed", "7"}, moments);
  const RecordRun other = record("record_seed", {"--seed", "8"}, moments);
  for (const RecordRun* run : {&first, &again, &other}) {
    ASSERT_TRUE(run->result.exited);
    ASSERT_EQ(run->result.status, 0) << run->result.err;
  }
  for (double m : moments) {
    SCOPED_TRACE("at " + std::to_string(m) + " s");
    // The wall clock (and so the machine's speed) leaves no trace in a picture.
    EXPECT_EQ(readFile(first.output + "/" + stillName(m)), readFile(again.output + "/" + stillName(m)));
  }
  for (double m : momentsBeforeTheOrbit()) {
    SCOPED_TRACE("before the fountains, at " + std::to_string(m) + " s");
    EXPECT_EQ(readFile(first.output + "/" + stillName(m)), readFile(other.output + "/" + stillName(m)));
  }
  for (double m : momentsInTheOrbit()) {
    SCOPED_TRACE("among the fountains, at " + std::to_string(m) + " s");
    const Picture a = stillOf(first, m), b = stillOf(other, m);
    ASSERT_EQ(a.rgb.size(), b.rgb.size());
    ASSERT_FALSE(a.rgb.empty());
    // Where the seeds disagree a particle stands in one of the two pictures:
    // the brighter of the two pixels. Fire particles are orange to yellow.
    long moved = 0, warm = 0;
    double red = 0, green = 0, blue = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const uint8_t *p = a.at(x, y), *q = b.at(x, y);
        if (std::abs(p[0] - q[0]) <= 40 && std::abs(p[1] - q[1]) <= 40 && std::abs(p[2] - q[2]) <= 40) continue;
        const uint8_t* particle = p[0] + p[1] + p[2] >= q[0] + q[1] + q[2] ? p : q;
        ++moved;
        red += particle[0], green += particle[1], blue += particle[2];
        if (particle[0] >= particle[1] && particle[1] >= particle[2] && particle[0] - particle[2] >= 100) ++warm;
      }
    ASSERT_GT(moved, long(a.width) * a.height / 100) << "the particles did not change with the seed";
    EXPECT_GE(double(warm) / double(moved), 0.8);
    red /= double(moved), green /= double(moved), blue /= double(moved);
    EXPECT_GE(red, 200);
    EXPECT_GT(green, blue + 60);
    EXPECT_GE(red, green);
  }
  if (!HasFailure())
    for (const RecordRun* run : {&first, &again, &other}) removeRunFolder(run->root);
}

TEST(RecordDual, ShadeWorkInAChildProcessGivesTheSameShading) {
  std::vector<double> moments = momentsBeforeTheOrbit();
  for (double m : momentsInTheOrbit()) moments.push_back(m);
  const RecordRun plain = record("record_plain", {}, moments);
  const RecordRun dual = record("record_dual", {"--dual"}, moments);
  for (const RecordRun* run : {&plain, &dual}) {
    ASSERT_TRUE(run->result.exited);
    ASSERT_EQ(run->result.status, 0) << run->result.err;
  }
  // Each says which program it composes frames like.
  EXPECT_NE(plain.result.out.find("(linux_386_32bit)"), std::string::npos);
  EXPECT_NE(dual.result.out.find("(linux_dual_32bit)"), std::string::npos);
  for (double m : moments) {
    SCOPED_TRACE("at " + std::to_string(m) + " s");
    const Picture a = stillOf(plain, m), b = stillOf(dual, m);
    ASSERT_FALSE(a.rgb.empty());
    // The child rebuilds the queued shade buffers at the next frame's start,
    // so a moving camera may see a part's shading one frame late at edges.
    EXPECT_LE(meanDifference(a, b), 6);
    EXPECT_LE(fractionDiffering(a, b, 24), 0.08);
  }
  if (!HasFailure())
    for (const RecordRun* run : {&plain, &dual}) removeRunFolder(run->root);
}
