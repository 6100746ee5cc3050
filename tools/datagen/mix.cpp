// The mix: the buses the instruments play into, and the effects that turn
// them into one stereo signal: ducking under the kicks, a DC blocker, a
// ping-pong delay, a reverb and a limiter, in that order.
#include "music.h"
#include <algorithm>
#include <cmath>

namespace {

// Ducking: bass and pads dip under every kick and come back in ~150 ms. The
// gain of the ducked bus at every frame.
std::vector<float> duckUnderKicks(const Mix& mix) {
  const size_t n = mix.frames;
  std::vector<float> duck(n, 1.0f);
  for (double k : mix.kickTimes) {
    size_t s = frameAt(k), e = std::min(n, s + size_t(0.4 * SampleRate));
    for (size_t i = s; i < e; i++) {
      float d = 1.0f - 0.55f * float(std::exp(-double(i - s) / SampleRate / 0.09));
      duck[i] = std::min(duck[i], d);
    }
  }
  return duck;
}

// The dry bus and the ducked one under its gain, side by side.
void sumBuses(const Mix& mix, const std::vector<float>& duck, std::vector<float>& left, std::vector<float>& right) {
  const size_t n = mix.frames;
  left.assign(n, 0.0f);
  right.assign(n, 0.0f);
  for (size_t i = 0; i < n; i++) {
    left[i] = mix.dryL[i] + mix.duckL[i] * duck[i];
    right[i] = mix.dryR[i] + mix.duckR[i] * duck[i];
  }
}

// DC blocker (a high-pass near 3 Hz): decaying kick sines leave a slow offset.
void removeOffset(std::vector<float>& side) {
  float x1 = 0, y1 = 0;
  for (float& v : side) {
    float y = v - x1 + 0.9996f * y1;
    x1 = v;
    y1 = y;
    v = y;
  }
}

// Ping-pong delay: the echo alternates sides, each repeat a little darker.
// The echoes also feed the reverb.
void addPingPongDelay(Mix& mix, double delaySeconds, std::vector<float>& left, std::vector<float>& right) {
  const size_t n = mix.frames;
  size_t d = size_t(delaySeconds * SampleRate);
  std::vector<float> bufL(d, 0.0f), bufR(d, 0.0f);
  float lowL = 0, lowR = 0;
  for (size_t i = 0; i < n; i++) {
    size_t j = i % d;
    float outL = bufL[j], outR = bufR[j];
    lowL += 0.45f * (outL - lowL);
    lowR += 0.45f * (outR - lowR);
    bufL[j] = mix.delaySend[i] + lowR * 0.42f;
    bufR[j] = lowL * 0.42f;
    left[i] += outL * 0.8f;
    right[i] += outR * 0.8f;
    mix.reverbSend[i] += (outL + outR) * 0.1f;
  }
}

// Reverb of one side: parallel damped combs into series all-passes. The two
// sides' lines differ by `spread` samples, for width.
void addReverb(const std::vector<float>& send, int spread, std::vector<float>& out) {
  const int combs[4] = {1557, 1617, 1491, 1422}, allpasses[2] = {556, 441};
  std::vector<std::vector<float>> comb(4), ap(2);
  std::vector<float> combLow(4, 0.0f);
  std::vector<size_t> ci(4, 0), ai(2, 0);
  for (int k = 0; k < 4; k++) comb[k].assign(size_t(combs[k] + spread) * 2, 0.0f);
  for (int k = 0; k < 2; k++) ap[k].assign(size_t(allpasses[k] + spread), 0.0f);
  for (size_t i = 0; i < out.size(); i++) {
    float in = send[i] * 0.12f, sum = 0;
    for (int k = 0; k < 4; k++) {
      float y = comb[k][ci[k]];
      combLow[k] = y * 0.6f + combLow[k] * 0.4f;
      comb[k][ci[k]] = in + combLow[k] * 0.86f;
      if (++ci[k] == comb[k].size()) ci[k] = 0;
      sum += y;
    }
    for (int k = 0; k < 2; k++) {
      float b = ap[k][ai[k]];
      ap[k][ai[k]] = sum + b * 0.5f;
      sum = b - sum * 0.5f;
      if (++ai[k] == ap[k].size()) ai[k] = 0;
    }
    out[i] += sum;
  }
}

// Limiter: the gain falls at once before a loud peak (a short look-ahead
// over blocks of 64 samples) and recovers slowly, so peaks are held at the
// threshold without pumping. The level of the whole is mastering's business.
// Returns the two sides interleaved.
std::vector<float> limitPeaks(const std::vector<float>& left, const std::vector<float>& right) {
  const size_t n = left.size();
  float loudest = 0.0f;
  for (size_t i = 0; i < n; i++) loudest = std::max({loudest, std::fabs(left[i]), std::fabs(right[i])});
  const float threshold = loudest * 0.5f;   // about 6 dB off the loudest hits
  const size_t block = 64, blocks = (n + block - 1) / block;
  std::vector<float> blockPeak(blocks, 0.0f);
  for (size_t i = 0; i < n; i++)
    blockPeak[i / block] = std::max({blockPeak[i / block], std::fabs(left[i]), std::fabs(right[i])});
  float gainNow = 1.0f;
  const float release = float(1.0 - std::exp(-1.0 / (0.15 * SampleRate)));
  std::vector<float> out(n * 2);
  for (size_t i = 0; i < n; i++) {
    size_t b = i / block;
    float ahead = std::max(blockPeak[b], b + 1 < blocks ? blockPeak[b + 1] : 0.0f);
    float want = ahead > threshold ? threshold / ahead : 1.0f;
    gainNow = want < gainNow ? want : gainNow + (want - gainNow) * release;
    out[i * 2] = left[i] * gainNow;
    out[i * 2 + 1] = right[i] * gainNow;
  }
  return out;
}

}  // namespace

Mix makeMix(double seconds) {
  Mix m;
  m.frames = size_t(seconds * SampleRate);
  for (auto* v : {&m.dryL, &m.dryR, &m.duckL, &m.duckR, &m.reverbSend, &m.delaySend}) v->assign(m.frames, 0.0f);
  return m;
}

std::vector<float> finishMix(Mix& mix, double delaySeconds) {
  std::vector<float> left, right;
  sumBuses(mix, duckUnderKicks(mix), left, right);
  removeOffset(left);
  removeOffset(right);
  addPingPongDelay(mix, delaySeconds, left, right);
  addReverb(mix.reverbSend, 0, left);
  addReverb(mix.reverbSend, 23, right);
  return limitPeaks(left, right);
}
