// The data generator's mastering of the sound track: its loudness meter on the
// broadcast reference signals (sines whose loudness is known, quiet passages
// the gates must leave out), its true peak where the samples miss the wave's
// top, and the mastering itself on made-up tracks that are too loud, too
// quiet with tall clicks, already right, and silent.
#include "music.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Appends `seconds` of a sine at `hz` whose peak is `dbfs`, on the left
// channel, the right, or both; `phase` in turns.
void addTone(std::vector<float>& stereo, double seconds, double hz, double dbfs, bool left = true, bool right = true,
             double phase = 0) {
  const double amplitude = std::pow(10.0, dbfs / 20.0);
  const size_t frames = size_t(seconds * SampleRate);
  for (size_t i = 0; i < frames; i++) {
    float v = float(amplitude * std::sin(2 * M_PI * (hz * double(i) / SampleRate + phase)));
    stereo.push_back(left ? v : 0.0f);
    stereo.push_back(right ? v : 0.0f);
  }
}

// Raised-cosine fades of `seconds` at both ends: a wave that starts or stops
// at once has true overshoots of its own at the cut.
void fadeEnds(std::vector<float>& stereo, double seconds) {
  const size_t frames = stereo.size() / 2, n = size_t(seconds * SampleRate);
  for (size_t i = 0; i < n && i < frames; i++) {
    float k = float(0.5 - 0.5 * std::cos(M_PI * double(i) / double(n)));
    for (size_t at : {i, frames - 1 - i}) stereo[at * 2] *= k, stereo[at * 2 + 1] *= k;
  }
}

std::vector<float> tones(std::initializer_list<std::pair<double, double>> secondsAndDbfs, double hz = 1000) {
  std::vector<float> stereo;
  for (auto [seconds, dbfs] : secondsAndDbfs) addTone(stereo, seconds, hz, dbfs);
  return stereo;
}

double peakSample(const std::vector<float>& stereo) {
  float top = 0;
  for (float v : stereo) top = std::max(top, std::fabs(v));
  return 20 * std::log10(double(top));
}

// A made-up track: a 110 Hz hum at `humDbfs` with a short 3 kHz click of peak
// `clickDbfs` and length `clickSeconds` every half second, on both channels.
std::vector<float> humWithClicks(double seconds, double humDbfs, double clickDbfs, double clickSeconds) {
  std::vector<float> stereo;
  addTone(stereo, seconds, 110, humDbfs);
  const double click = std::pow(10.0, clickDbfs / 20.0);
  for (size_t start = SampleRate / 4; start < stereo.size() / 2; start += SampleRate / 2)
    for (size_t i = 0; i < size_t(clickSeconds * SampleRate) && start + i < stereo.size() / 2; i++) {
      float v = float(click * std::sin(2 * M_PI * 3000.0 * double(i) / SampleRate));
      stereo[(start + i) * 2] += v;
      stereo[(start + i) * 2 + 1] += v;
    }
  return stereo;
}

// A signal and the integrated loudness it must read.
struct LoudnessCase {
  const char* name;
  std::vector<float> signal;
  double lufs;
};
}  // namespace

TEST(MasterLoudness, ReferenceSignalsReadTheirKnownLoudness) {
  // A 1 kHz sine in both channels reads its peak level in LUFS; quiet
  // passages around a loud one are gated out, below -70 LUFS as silence and
  // more than 10 LU under the rest as quiet.
  const LoudnessCase cases[] = {
      {"sine at -23 dBFS", tones({{20, -23}}), -23.0},
      {"sine at -33 dBFS", tones({{20, -33}}), -33.0},
      {"sine at -6 dBFS", tones({{5, -6}}), -6.0},
      {"-36, -23, -36 dBFS", tones({{10, -36}, {30, -23}, {10, -36}}), -23.0},
      {"-72, -36, -23, -36, -72 dBFS", tones({{10, -72}, {10, -36}, {30, -23}, {10, -36}, {10, -72}}), -23.0},
      {"two levels 6 dB apart, both counted", tones({{10, -20}, {10, -26}}), -22.03},
      // The ungated mean is -22.68 LUFS, so the relative gate sits at -32.68:
      // the -31 dBFS half is 1.7 LU above it and counts. A gate a couple of LU
      // higher would leave it out and read about -20.05.
      {"two levels 11 dB apart, both counted", tones({{10, -20}, {10, -31}}), -22.67},
  };
  for (const auto& c : cases) EXPECT_NEAR(integratedLoudness(c.signal), c.lufs, 0.1) << c.name;
}

TEST(MasterLoudness, OneChannelAloneIsThreeDecibelsQuieter) {
  std::vector<float> left;
  addTone(left, 20, 1000, -20, true, false);
  EXPECT_NEAR(integratedLoudness(left), -23.01, 0.1);
}

TEST(MasterLoudness, SilenceHasNoLoudness) {
  const std::vector<float> silence(size_t(SampleRate) * 2 * 5, 0.0f);
  EXPECT_EQ(integratedLoudness(silence), -HUGE_VAL);
  // Shorter than one 400 ms gating block: nothing to measure either.
  EXPECT_EQ(integratedLoudness(tones({{0.3, -10}})), -HUGE_VAL);
}

TEST(MasterTruePeak, FindsTheTopBetweenSamples) {
  const struct {
    const char* name;
    double hz, dbfs, phase, samplePeak;   // phase in turns
  } cases[] = {
      // A quarter of the sample rate, 45 degrees off: every sample lands at
      // 0.707 of the wave's top, which lies half way between two samples.
      {"11025 Hz, tops between samples", SampleRate / 4.0, 0.0, 0.125, -3.01},
      {"11025 Hz at -6 dBFS", SampleRate / 4.0, -6.0, 0.125, -9.03},
      {"11025 Hz, tops on samples", SampleRate / 4.0, -6.0, 0.0, -6.0},
      {"997 Hz", 997.0, -1.0, 0.0, -1.0},
  };
  for (const auto& c : cases) {
    std::vector<float> stereo;
    addTone(stereo, 1, c.hz, c.dbfs, true, true, c.phase);
    fadeEnds(stereo, 0.05);
    EXPECT_NEAR(peakSample(stereo), c.samplePeak, 0.02) << c.name << ": the samples themselves";
    EXPECT_NEAR(truePeak(stereo), c.dbfs, 0.1) << c.name;
  }
  EXPECT_EQ(truePeak(std::vector<float>(1000, 0.0f)), -HUGE_VAL);
}

TEST(Master, ScalesALoudTrackDownToTheTarget) {
  std::vector<float> track = humWithClicks(30, -6, -3, 0.005);
  ASSERT_GT(integratedLoudness(track), -10.0);
  const Mastered m = master(track, -14.0, -3.0);
  EXPECT_GT(m.loudnessBefore, -10.0);
  EXPECT_NEAR(integratedLoudness(track), -14.0, 0.1);
  EXPECT_LE(truePeak(track), -3.0 + 0.02);
  // What it reports is what the samples say.
  EXPECT_DOUBLE_EQ(m.loudness, integratedLoudness(track));
  EXPECT_DOUBLE_EQ(m.peak, truePeak(track));
}

TEST(Master, HoldsTheClicksOfAQuietTrackAndStillReachesTheTarget) {
  // The hum needs some 15 dB more; the clicks would then go over full scale,
  // so the limiter must catch them, and the loudness it takes be made up.
  const std::vector<float> before = humWithClicks(30, -30, -10, 0.001);
  std::vector<float> track = before;
  const Mastered m = master(track, -14.0, -3.0);
  EXPECT_LT(m.loudnessBefore, -28.0);
  EXPECT_NEAR(integratedLoudness(track), -14.0, 0.1);
  EXPECT_LE(truePeak(track), -3.0 + 0.02);
  EXPECT_GE(m.rounds, 1);
  // Between the clicks (from 300 ms after one to 50 ms before the next, once
  // the limiter has let go) the hum is only scaled, by the same gain all
  // along, and by at least what the loudness asked for at the start (more, as
  // the clicks' share of the loudness is taken away): the limiter acts around
  // the clicks, not on the whole.
  auto gainDbAt = [&](double second, double length) {
    const size_t from = size_t(second * SampleRate), to = from + size_t(length * SampleRate);
    double ratio = 0, weight = 0;
    for (size_t i = from; i < to; i++) {
      ratio += double(track[i * 2]) * before[i * 2];
      weight += double(before[i * 2]) * before[i * 2];
    }
    return 20 * std::log10(ratio / weight);
  };
  const double hum = gainDbAt(10.55, 0.15);
  EXPECT_NEAR(gainDbAt(20.55, 0.15), hum, 0.1);
  EXPECT_GT(hum, -14.0 - m.loudnessBefore - 0.1);
  // Right at a click the gain is well below that, and it is already on its
  // way down over the half millisecond before: the limiter looks ahead.
  EXPECT_LT(gainDbAt(10.25, 0.001), hum - 6.0);
  EXPECT_LT(gainDbAt(10.25 - 0.0005, 0.0005), hum - 4.0);
  // It slopes into the click and out of it, never a step that would be heard
  // as a click of its own: each round falls at most 6 dB per 2 ms (0.07 dB a
  // sample), and the few rounds together stay well under half a decibel.
  double steepest = 0;
  size_t steepestAt = 0;
  for (size_t i = 0; i + 1 < before.size() / 2; i++) {
    const double a = before[i * 2], b = before[i * 2 + 2];
    if (a == 0 || b == 0) continue;
    const double step = std::fabs(20 * std::log10((track[i * 2 + 2] / b) / (track[i * 2] / a)));
    if (step > steepest) steepest = step, steepestAt = i;
  }
  EXPECT_LT(steepest, 0.5) << "between frames " << steepestAt << " and " << steepestAt + 1;
}

TEST(Master, LeavesATrackThatIsAlreadyRightAsItIs) {
  const std::vector<float> before = humWithClicks(30, -17, -12, 0.005);
  std::vector<float> track = before;
  const double start = integratedLoudness(track);
  ASSERT_LT(truePeak(track), -3.0);
  // Aimed at its own loudness: the samples stay within 0.01 dB.
  master(track, start, -3.0);
  double worst = 0;
  for (size_t i = 0; i < track.size(); i++)
    if (std::fabs(before[i]) > 1e-3f) worst = std::max(worst, std::fabs(20 * std::log10(double(track[i]) / before[i])));
  EXPECT_LT(worst, 0.01);
}

TEST(Master, SilenceStaysSilent) {
  std::vector<float> track(size_t(SampleRate) * 2 * 3, 0.0f);
  const Mastered m = master(track, -14.0, -3.0);
  EXPECT_EQ(m.rounds, 0);
  EXPECT_TRUE(std::all_of(track.begin(), track.end(), [](float v) { return v == 0.0f; }));
  std::vector<float> nothing;
  EXPECT_EQ(master(nothing, -14.0, -3.0).rounds, 0);
  EXPECT_TRUE(nothing.empty());
}
