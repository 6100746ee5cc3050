// Mastering of the sound track: the finished mix is brought to a loudness
// that video sites and players leave alone (they turn louder tracks down), and
// its peaks between the samples are held below full scale, so that decoders of
// the lossy files do not clip. Loudness is measured the broadcast way
// (K-weighted, gated, integrated over the whole track); peaks between samples
// are found by four-times oversampling.
#include "music.h"
#include <algorithm>
#include <cmath>

namespace {

// One biquad section, run in double precision: the K-weighting's shelving
// stage sits close to the unit circle at 44.1 kHz.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double run(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The K-weighting: a high shelf of about +4 dB above 1.5 kHz (the head's
// effect on what reaches the ear) followed by a high-pass near 38 Hz. The
// analogue prototypes are mapped to this sample rate by the bilinear
// transform, which gives the standard's 48 kHz coefficients at 48 kHz.
void kWeighting(Biquad& shelf, Biquad& highPass) {
  double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
  double k = std::tan(M_PI * f0 / SampleRate);
  double vh = std::pow(10.0, gainDb / 20.0), vb = std::pow(vh, 0.4996667741545416);
  double a0 = 1.0 + k / q + k * k;
  shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
           2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  f0 = 38.13547087602444;
  q = 0.5003270373238773;
  k = std::tan(M_PI * f0 / SampleRate);
  a0 = 1.0 + k / q + k * k;
  highPass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

double loudnessOf(double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); }

// Half the width of the interpolation filter, in input samples.
constexpr int Reach = 12;

// The filter that gives the values a quarter, a half and three quarters of
// the way between two samples: a windowed sinc per fraction, taps for the
// samples from -Reach + 1 to +Reach around the earlier sample.
struct Interpolator {
  double taps[3][2 * Reach];
  Interpolator() {
    for (int p = 0; p < 3; p++) {
      double fraction = (p + 1) / 4.0;
      for (int k = 0; k < 2 * Reach; k++) {
        double d = fraction - (k - Reach + 1);   // distance from the tap's sample
        double sinc = std::sin(M_PI * d) / (M_PI * d);
        double window = 0.5 * (1.0 + std::cos(M_PI * d / Reach));   // Hann, zero at +-Reach
        taps[p][k] = sinc * window;
      }
    }
  }
};

// The largest magnitude of the signal near frame i: the sample itself and the
// three values between it and the next, on either channel. Frames near the
// ends see silence beyond them.
float peakAround(const std::vector<float>& stereo, size_t frames, size_t i, const Interpolator& in) {
  float top = std::max(std::fabs(stereo[i * 2]), std::fabs(stereo[i * 2 + 1]));
  const bool inside = i + 1 >= size_t(Reach) && i + size_t(Reach) < frames;
  for (int c = 0; c < 2; c++)
    for (int p = 0; p < 3; p++) {
      double v = 0;
      if (inside) {
        const float* x = &stereo[(i + 1 - Reach) * 2 + c];
        for (int k = 0; k < 2 * Reach; k++) v += in.taps[p][k] * x[k * 2];
      } else {
        for (int k = 0; k < 2 * Reach; k++) {
          long j = long(i) + k - Reach + 1;
          if (j >= 0 && size_t(j) < frames) v += in.taps[p][k] * stereo[size_t(j) * 2 + c];
        }
      }
      top = std::max(top, float(std::fabs(v)));
    }
  return top;
}

// Peaks around every frame.
std::vector<float> peaksAround(const std::vector<float>& stereo) {
  static const Interpolator in;
  const size_t frames = stereo.size() / 2;
  std::vector<float> peaks(frames);
  for (size_t i = 0; i < frames; i++) peaks[i] = peakAround(stereo, frames, i, in);
  return peaks;
}

// The highest of them in dB of full scale.
double loudestDb(const std::vector<float>& peaks) {
  float top = 0;
  for (float p : peaks) top = std::max(top, p);
  return top > 0 ? 20.0 * std::log10(double(top)) : -HUGE_VAL;
}

// Gain that holds every peak at or below `ceiling`: it reaches its depth over
// a few milliseconds ahead of the peak (falling at most 6 dB per 2 ms, never
// a step that would click) and recovers over about 100 ms afterwards. Both
// stereo channels share it, so the image does not wander.
// `peaks` are peaksAround(stereo).
void limitPeaks(std::vector<float>& stereo, const std::vector<float>& peaks, float ceiling) {
  const size_t frames = stereo.size() / 2;
  if (frames == 0) return;
  std::vector<double> gain(frames);
  for (size_t i = 0; i < frames; i++) {
    // What lies between frame i and i + 1 is spoken for by both.
    float peak = std::max(peaks[i], i > 0 ? peaks[i - 1] : 0.0f);
    gain[i] = peak > ceiling ? double(ceiling) / peak : 1.0;
  }
  // Release, forwards: back up towards 1 exponentially, never above what is needed.
  const double release = 1.0 - std::exp(-1.0 / (0.1 * SampleRate));
  for (size_t i = 1; i < frames; i++) gain[i] = std::min(gain[i], gain[i - 1] + (1.0 - gain[i - 1]) * release);
  // Attack, backwards: the gain before a dip may be at most this factor above
  // the gain one frame later, so it slopes down into the dip.
  const double attack = std::pow(10.0, 6.0 / 20.0 / (0.002 * SampleRate));
  for (size_t i = frames - 1; i-- > 0;) gain[i] = std::min(gain[i], gain[i + 1] * attack);
  for (size_t i = 0; i < frames; i++) {
    stereo[i * 2] = float(stereo[i * 2] * gain[i]);
    stereo[i * 2 + 1] = float(stereo[i * 2 + 1] * gain[i]);
  }
}

}  // namespace

double integratedLoudness(const std::vector<float>& stereo) {
  const size_t frames = stereo.size() / 2;
  // Mean squares of the K-weighted channels over 100 ms steps; a gating block
  // is four steps (400 ms, overlapping by three quarters).
  const size_t step = SampleRate / 10;
  std::vector<double> steps;
  Biquad shelf[2], highPass[2];
  for (int c = 0; c < 2; c++) kWeighting(shelf[c], highPass[c]);
  double sum = 0;
  for (size_t i = 0; i < frames; i++) {
    for (int c = 0; c < 2; c++) {
      double y = highPass[c].run(shelf[c].run(stereo[i * 2 + c]));
      sum += y * y;
    }
    if ((i + 1) % step == 0) {
      steps.push_back(sum / double(step));
      sum = 0;
    }
  }
  std::vector<double> blocks;
  for (size_t b = 0; b + 4 <= steps.size(); b++) blocks.push_back((steps[b] + steps[b + 1] + steps[b + 2] + steps[b + 3]) / 4);
  // Two gates: blocks below -70 LUFS are silence; then blocks more than 10 LU
  // below the loudness of the remaining ones are quiet passages that would
  // otherwise pull the figure down.
  auto gatedMean = [&](double threshold) {
    double total = 0;
    size_t count = 0;
    for (double z : blocks)
      if (z > 0 && loudnessOf(z) > threshold) total += z, count++;
    return count ? total / double(count) : 0.0;
  };
  double absolute = gatedMean(-70.0);
  if (absolute <= 0) return -HUGE_VAL;
  double relative = gatedMean(loudnessOf(absolute) - 10.0);
  return relative > 0 ? loudnessOf(relative) : -HUGE_VAL;
}

double truePeak(const std::vector<float>& stereo) { return loudestDb(peaksAround(stereo)); }

Mastered master(std::vector<float>& stereo, double targetLufs, double ceilingDbtp) {
  Mastered result;
  const float ceiling = float(std::pow(10.0, ceilingDbtp / 20.0));
  // The peaks found for measuring serve the limiter too: scaling the
  // samples scales them alike (oversampling is linear).
  std::vector<float> peaks = peaksAround(stereo);
  result.loudnessBefore = integratedLoudness(stereo);
  result.peakBefore = loudestDb(peaks);
  result.loudness = result.loudnessBefore;
  result.peak = result.peakBefore;
  // Limiting takes a little loudness away, so scale and limit again until the
  // loudness stays on target: a few rounds do it, each smaller than the last.
  // Silence has no loudness to scale.
  for (int round = 0; round < 6 && std::isfinite(result.loudness); round++) {
    float scale = float(std::pow(10.0, (targetLufs - result.loudness) / 20.0));
    for (float& v : stereo) v *= scale;
    for (float& p : peaks) p *= scale;
    limitPeaks(stereo, peaks, ceiling);
    peaks = peaksAround(stereo);
    result.loudness = integratedLoudness(stereo);
    result.peak = loudestDb(peaks);
    result.rounds = round + 1;
    if (std::fabs(result.loudness - targetLufs) < 0.05 && result.peak <= ceilingDbtp + 0.01) break;
  }
  return result;
}
