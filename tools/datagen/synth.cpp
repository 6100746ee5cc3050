// Instruments and effects of the sound track. Each instrument renders one note
// straight into the mix buses (no voice management is needed: the song knows
// every note in advance). Oscillators are band-limited with polyBLEP so high
// notes do not alias; filters are the trapezoidal state-variable kind, which
// stays stable while its cutoff moves.
#include "music.h"
#include "datagen.h"
#include <algorithm>

namespace {

double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

float polyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return float(t + t - t * t - 1.0);
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return float(t * t + t + t + 1.0);
  }
  return 0.0f;
}

struct Saw {
  double phase = 0, step = 0;
  float next() {
    float v = float(2.0 * phase - 1.0) - polyBlep(phase, step);
    phase += step;
    if (phase >= 1.0) phase -= 1.0;
    return v;
  }
};

struct Pulse {
  double phase = 0, step = 0, width = 0.5;
  float next() {
    float v = phase < width ? 1.0f : -1.0f;
    v += polyBlep(phase, step);
    double shifted = phase - width + (phase < width ? 1.0 : 0.0);
    v -= polyBlep(shifted, step);
    v -= float(2.0 * width - 1.0);   // a narrow pulse has a mean; remove it
    phase += step;
    if (phase >= 1.0) phase -= 1.0;
    return v;
  }
};

// Two-pole state-variable filter (low-pass and band-pass outputs).
struct Svf {
  float ic1 = 0, ic2 = 0, g = 0, k = 1;
  void set(float cutoff, float resonance) {
    cutoff = clampf(cutoff, 20.0f, SampleRate * 0.45f);
    g = float(std::tan(Pi * cutoff / SampleRate));
    k = 2.0f - 2.0f * clampf(resonance, 0.0f, 0.97f);
  }
  void run(float x, float& low, float& band) {
    float a1 = 1.0f / (1.0f + g * (g + k)), a2 = g * a1, a3 = g * a2;
    float v3 = x - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    low = v2;
    band = v1;
  }
  float low(float x) {
    float l, b;
    run(x, l, b);
    return l;
  }
};

struct Noise {
  uint32_t state;
  float next() {
    state = state * 1664525u + 1013904223u;
    return float(int32_t(state)) * (1.0f / 2147483648.0f);
  }
};

// A route resolved into per-side gains once per note (equal-power panning).
struct Out {
  float left, right, reverb, delay;
  bool ducked;
};
Out resolve(const Route& r) {
  return {r.gain * std::sqrt(0.5f * (1.0f - r.pan)), r.gain * std::sqrt(0.5f * (1.0f + r.pan)), r.gain * r.reverb,
          r.gain * r.delay, r.ducked};
}

// Adds a mono sample at frame i into the buses.
inline void put(Mix& mix, size_t i, float v, const Out& o) {
  if (i >= mix.frames) return;
  if (o.ducked) {
    mix.duckL[i] += v * o.left;
    mix.duckR[i] += v * o.right;
  } else {
    mix.dryL[i] += v * o.left;
    mix.dryR[i] += v * o.right;
  }
  mix.reverbSend[i] += v * o.reverb;
  mix.delaySend[i] += v * o.delay;
}

// Exponential decay by a constant factor per sample: e^(-t / tau) without
// an exponential per sample.
struct Decay {
  double value, factor;
  Decay(double tau, double start = 1.0) : value(start), factor(std::exp(-1.0 / (tau * SampleRate))) {}
  float next() {
    float v = float(value);
    value *= factor;
    return v;
  }
};

// Attack, decay to a sustain level, release after `length`: advanced sample by sample.
struct Envelope {
  double attackStep, sustain, releaseStep, level = 0, decayPart = 1, decayFactor;
  size_t attackEnd, releaseStart;
  size_t i = 0;
  Envelope(double length, double attack, double decay, double sustainLevel, double release)
      : attackStep(1.0 / std::max(1.0, attack * SampleRate)),
        sustain(sustainLevel),
        releaseStep(1.0 / std::max(1.0, release * SampleRate)),
        decayFactor(std::exp(-1.0 / (decay * SampleRate))),
        attackEnd(size_t(attack * SampleRate)),
        releaseStart(size_t(length * SampleRate)) {}
  float next() {
    double v;
    if (i < attackEnd) {
      v = double(i) * attackStep;
    } else {
      v = sustain + (1.0 - sustain) * decayPart;
      decayPart *= decayFactor;
    }
    if (i >= releaseStart) v *= std::max(0.0, 1.0 - double(i - releaseStart) * releaseStep);
    i++;
    return float(v);
  }
};

// Sine of a phase in turns (0..1) from a table: the bells need two per sample.
float tableSin(double turns) {
  static const std::vector<float> table = [] {
    std::vector<float> t(4097);
    for (int i = 0; i <= 4096; i++) t[i] = float(std::sin(2 * M_PI * i / 4096.0));
    return t;
  }();
  double x = (turns - std::floor(turns)) * 4096.0;
  int i = int(x);
  float f = float(x - i);
  return table[i] + (table[i + 1] - table[i]) * f;
}

size_t frameAt(double t) { return size_t(std::max(0.0, t) * SampleRate + 0.5); }

}  // namespace

Mix makeMix(double seconds) {
  Mix m;
  m.frames = size_t(seconds * SampleRate);
  for (auto* v : {&m.dryL, &m.dryR, &m.duckL, &m.duckR, &m.reverbSend, &m.delaySend}) v->assign(m.frames, 0.0f);
  return m;
}

void kick(Mix& mix, double time, float gain) {
  mix.kickTimes.push_back(time);
  size_t start = frameAt(time), n = size_t(0.45 * SampleRate);
  double phase = 0;
  Out o = resolve({gain, 0, 0.02f, 0, false});
  Decay sweep(0.035), body(0.22), click(0.004);
  for (size_t i = 0; i < n; i++) {
    double t = double(i) / SampleRate;
    phase += (48.0 + 110.0 * sweep.next()) / SampleRate;
    float b = float(std::sin(2 * M_PI * phase)) * body.next();
    float c = click.next() * 0.35f * float(std::sin(2 * M_PI * 1800 * t));
    put(mix, start + i, std::tanh((b + c) * 1.4f), o);
  }
}

void snare(Mix& mix, double time, float gain, uint32_t seed) {
  size_t start = frameAt(time), n = size_t(0.35 * SampleRate);
  Noise noise{seed};
  Svf band;
  band.set(2600, 0.3f);
  Out o = resolve({gain, 0.05f, 0.22f, 0, false});
  Decay rattle(0.11), tone(0.05);
  for (size_t i = 0; i < n; i++) {
    double t = double(i) / SampleRate;
    float l, b;
    band.run(noise.next(), l, b);
    float body = float(std::sin(2 * M_PI * 185 * t)) * tone.next() * 0.7f;
    put(mix, start + i, b * 1.6f * rattle.next() + body, o);
  }
}

void clap(Mix& mix, double time, float gain, uint32_t seed) {
  size_t start = frameAt(time), n = size_t(0.3 * SampleRate);
  Noise noise{seed};
  Svf band;
  band.set(1400, 0.5f);
  Out o = resolve({gain, -0.1f, 0.3f, 0, false});
  // Three quick bursts and a tail, like several hands.
  const size_t bursts[3] = {0, size_t(0.011 * SampleRate), size_t(0.023 * SampleRate)};
  Decay burst[3] = {Decay(0.006), Decay(0.006), Decay(0.006)};
  Decay tail(0.09);
  for (size_t i = 0; i < n; i++) {
    float env = 0;
    for (int k = 0; k < 3; k++)
      if (i >= bursts[k]) env += burst[k].next() * 0.6f;
    if (i >= bursts[2]) env += tail.next();
    float l, b;
    band.run(noise.next(), l, b);
    put(mix, start + i, b * 2.2f * env, o);
  }
}

void hat(Mix& mix, double time, float gain, bool open, uint32_t seed) {
  size_t start = frameAt(time), n = size_t((open ? 0.5 : 0.09) * SampleRate);
  Noise noise{seed};
  Svf high;
  high.set(7500, 0.2f);
  float previous = 0;
  Out o = resolve({gain, 0.3f, 0.05f, 0, false});
  Decay env(open ? 0.16 : 0.022);
  for (size_t i = 0; i < n; i++) {
    float x = noise.next();
    // A first difference tilts the noise towards the top; the filter's
    // low-pass output is then taken away, leaving the hiss.
    float diff = x - previous;
    previous = x;
    float l, b;
    high.run(diff, l, b);
    put(mix, start + i, (diff - l) * 0.5f * env.next(), o);
  }
}

void tom(Mix& mix, double time, float gain, float pitch) {
  size_t start = frameAt(time), n = size_t(0.5 * SampleRate);
  double phase = 0;
  Out o = resolve({gain, pitch > 120 ? -0.3f : 0.3f, 0.15f, 0, false});
  Decay bend(0.05), env(0.18);
  for (size_t i = 0; i < n; i++) {
    phase += (pitch * (1.0 + 0.5 * bend.next())) / SampleRate;
    put(mix, start + i, float(std::sin(2 * M_PI * phase)) * env.next(), o);
  }
}

void crash(Mix& mix, double time, float gain, uint32_t seed) {
  size_t start = frameAt(time), n = size_t(2.5 * SampleRate);
  Noise noise{seed};
  Svf high;
  high.set(5000, 0.1f);
  Out o = resolve({gain, -0.25f, 0.25f, 0, false});
  // A few inharmonic square partials give the metal; noise gives the wash.
  const double partials[4] = {523.0, 789.0, 1107.0, 1513.0};
  double phases[4] = {0, 0, 0, 0};
  Decay env(0.7);
  for (size_t i = 0; i < n; i++) {
    float metal = 0;
    for (int k = 0; k < 4; k++) {
      phases[k] += partials[k] / SampleRate;
      if (phases[k] >= 1.0) phases[k] -= 1.0;
      metal += phases[k] < 0.5 ? 0.25f : -0.25f;
    }
    float l, b;
    high.run(noise.next() + metal * 0.3f, l, b);
    float wash = noise.next() * 0.2f + b;
    put(mix, start + i, (wash - l * 0.5f) * env.next(), o);
  }
}

void riser(Mix& mix, double time, double length, float gain, uint32_t seed) {
  size_t start = frameAt(time), n = size_t(length * SampleRate);
  Noise noise{seed};
  Svf band;
  Out o = resolve({gain, 0, 0.4f, 0.2f, false});
  for (size_t i = 0; i < n; i++) {
    double f = double(i) / double(n);
    if (i % 32 == 0) band.set(float(300.0 * std::pow(30.0, f)), 0.75f);
    float l, b;
    band.run(noise.next(), l, b);
    put(mix, start + i, b * float(f * f) * 1.5f, o);
  }
}

void bass(Mix& mix, double time, double length, int note, float gain) {
  size_t start = frameAt(time), n = size_t((length + 0.08) * SampleRate);
  Saw saw;
  saw.step = midiHz(note) / SampleRate;
  double sub = 0, subStep = midiHz(note - 12) / SampleRate;
  Svf filter;
  Out o = resolve({gain, 0, 0.0f, 0, true});
  Envelope env(length, 0.004, 0.2, 0.75, 0.06);
  Decay sweep(0.09);
  for (size_t i = 0; i < n; i++) {
    float s = sweep.next();
    if (i % 16 == 0) filter.set(220.0f + 1300.0f * s, 0.45f);
    sub += subStep;
    if (sub >= 1.0) sub -= 1.0;
    float x = filter.low(saw.next()) * 0.8f + float(std::sin(2 * M_PI * sub)) * 0.6f;
    put(mix, start + i, x * env.next(), o);
  }
}

void pad(Mix& mix, double time, double length, const int* notes, int count, float gain, float brightness) {
  const double release = 1.2;
  size_t start = frameAt(time), n = size_t((length + release) * SampleRate);
  // Three saws per note, a few cents apart; the notes are spread from left to
  // right and each note's outer saws lean to opposite sides. Both sides are
  // filtered once for the whole chord (the filter is linear).
  std::vector<Saw> saws(size_t(count) * 3);
  std::vector<float> toLeft(saws.size()), toRight(saws.size());
  const double cents[3] = {-9, 0, 8};
  for (int k = 0; k < count; k++) {
    float pan = count > 1 ? -0.6f + 1.2f * k / (count - 1) : 0.0f;
    for (int j = 0; j < 3; j++) {
      Saw& saw = saws[size_t(k) * 3 + j];
      saw.step = midiHz(notes[k] + cents[j] / 100.0) / SampleRate;
      saw.phase = 0.31 * j + 0.17 * k;
      float p = std::clamp(pan + (j - 1) * 0.5f, -1.0f, 1.0f);
      toLeft[size_t(k) * 3 + j] = std::sqrt(0.5f * (1.0f - p));
      toRight[size_t(k) * 3 + j] = std::sqrt(0.5f * (1.0f + p));
    }
  }
  Svf fl, fr;
  Envelope env(length, 0.35, 0.8, 0.8, release);
  for (size_t i = 0; i < n && start + i < mix.frames; i++) {
    if (i % 32 == 0) {
      double t = double(i) / SampleRate;
      float cutoff = float((600.0 + 2200.0 * brightness) * (1.0 + 0.25 * std::sin(2 * M_PI * 0.23 * (time + t))));
      fl.set(cutoff, 0.2f);
      fr.set(cutoff * 1.07f, 0.2f);
    }
    float inL = 0, inR = 0;
    for (size_t j = 0; j < saws.size(); j++) {
      float v = saws[j].next();
      inL += v * toLeft[j];
      inR += v * toRight[j];
    }
    float e = env.next() * 0.3f * gain;
    float l = fl.low(inL) * e, r = fr.low(inR) * e;
    mix.duckL[start + i] += l;
    mix.duckR[start + i] += r;
    mix.reverbSend[start + i] += (l + r) * 0.35f;
  }
}

void lead(Mix& mix, double time, double length, int note, float gain) {
  const double release = 0.18;
  size_t start = frameAt(time), n = size_t((length + release) * SampleRate);
  Saw saw;
  Pulse pulse;
  Svf filter;
  Out o = resolve({gain, 0.1f, 0.25f, 0.3f, false});
  Envelope env(length, 0.012, 0.3, 0.65, release);
  Decay sweep(0.25);
  double base = midiHz(note);
  for (size_t i = 0; i < n; i++) {
    float s = sweep.next();
    if (i % 16 == 0) {
      double t = double(i) / SampleRate;
      // Vibrato grows in after the attack.
      double depth = std::min(1.0, std::max(0.0, (t - 0.15) / 0.3));
      double vibrato = 1.0 + 0.006 * std::sin(2 * M_PI * 5.5 * t) * depth;
      saw.step = base * vibrato / SampleRate;
      pulse.step = base * 1.003 * vibrato / SampleRate;
      pulse.width = 0.5 + 0.2 * std::sin(2 * M_PI * 0.7 * (time + t));
      filter.set(1200.0f + 3500.0f * s, 0.3f);
    }
    float x = filter.low(saw.next() * 0.6f + pulse.next() * 0.4f);
    put(mix, start + i, x * env.next() * 0.5f, o);
  }
}

void pluck(Mix& mix, double time, int note, float gain, float pan) {
  size_t start = frameAt(time), n = size_t(0.4 * SampleRate);
  Pulse pulse;
  pulse.step = midiHz(note) / SampleRate;
  pulse.width = 0.3;
  Svf filter;
  Out o = resolve({gain, pan, 0.2f, 0.45f, false});
  Decay sweep(0.05), env(0.12);
  for (size_t i = 0; i < n; i++) {
    float s = sweep.next();
    if (i % 16 == 0) filter.set(500.0f + 5000.0f * s, 0.4f);
    put(mix, start + i, filter.low(pulse.next()) * env.next() * 0.4f, o);
  }
}

void bell(Mix& mix, double time, int note, float gain, float pan) {
  size_t start = frameAt(time), n = size_t(2.4 * SampleRate);
  double hz = midiHz(note), carrier = 0, modulator = 0;
  Out o = resolve({gain, pan, 0.45f, 0.25f, false});
  Decay index(0.35, 2.2), env(0.9);
  const size_t attack = size_t(0.002 * SampleRate);
  for (size_t i = 0; i < n; i++) {
    // Two-operator FM: an inharmonic modulator whose depth dies away first.
    modulator += hz * 3.5 / SampleRate;
    carrier += hz / SampleRate;
    if (modulator >= 1.0) modulator -= 1.0;
    if (carrier >= 1.0) carrier -= 1.0;
    float x = tableSin(carrier + index.next() * tableSin(modulator) / (2 * M_PI));
    float e = env.next() * (i < attack ? float(i) / attack : 1.0f);
    put(mix, start + i, x * e * 0.35f, o);
  }
}

std::vector<float> finishMix(Mix& mix, double delaySeconds) {
  const size_t n = mix.frames;
  // Ducking: bass and pads dip under every kick and come back in ~150 ms.
  std::vector<float> duck(n, 1.0f);
  for (double k : mix.kickTimes) {
    size_t s = frameAt(k), e = std::min(n, s + size_t(0.4 * SampleRate));
    for (size_t i = s; i < e; i++) {
      float d = 1.0f - 0.55f * float(std::exp(-double(i - s) / SampleRate / 0.09));
      duck[i] = std::min(duck[i], d);
    }
  }
  std::vector<float> left(n), right(n);
  for (size_t i = 0; i < n; i++) {
    left[i] = mix.dryL[i] + mix.duckL[i] * duck[i];
    right[i] = mix.dryR[i] + mix.duckR[i] * duck[i];
  }
  // DC blocker (a high-pass near 3 Hz): decaying kick sines leave a slow offset.
  for (std::vector<float>* side : {&left, &right}) {
    float x1 = 0, y1 = 0;
    for (float& v : *side) {
      float y = v - x1 + 0.9996f * y1;
      x1 = v;
      y1 = y;
      v = y;
    }
  }

  // Ping-pong delay: the echo alternates sides, each repeat a little darker.
  {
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

  // Reverb: parallel damped combs into series all-passes, per side with
  // slightly different lengths for width.
  {
    const int combs[4] = {1557, 1617, 1491, 1422}, allpasses[2] = {556, 441};
    for (int side = 0; side < 2; side++) {
      int spread = side * 23;
      std::vector<std::vector<float>> comb(4), ap(2);
      std::vector<float> combLow(4, 0.0f);
      std::vector<size_t> ci(4, 0), ai(2, 0);
      for (int k = 0; k < 4; k++) comb[k].assign(size_t(combs[k] + spread) * 2, 0.0f);
      for (int k = 0; k < 2; k++) ap[k].assign(size_t(allpasses[k] + spread), 0.0f);
      std::vector<float>& out = side == 0 ? left : right;
      for (size_t i = 0; i < n; i++) {
        float in = mix.reverbSend[i] * 0.12f, sum = 0;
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
  }

  // Limiter: the gain falls at once before a loud peak (a short look-ahead
  // over blocks of 64 samples) and recovers slowly, so peaks are held at the
  // threshold without pumping. The level of the whole is mastering's business.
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
