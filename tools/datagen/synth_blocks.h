// The building blocks of the instruments (synth.cpp): band-limited oscillators
// (polyBLEP, so high notes do not alias), the trapezoidal state-variable filter
// (it stays stable while its cutoff moves), seeded noise, envelopes, and the
// routing of one note into the mix buses. Small and inline: they run once per
// sample of every note.
#pragma once
#include "music.h"
#include "datagen.h"
#include <algorithm>

inline double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

inline float polyBlep(double t, double dt) {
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
inline Out resolve(const Route& r) {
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
inline float tableSin(double turns) {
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
