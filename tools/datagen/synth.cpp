// The sound track's instruments. Each renders one note straight into the mix
// buses (no voice management is needed: the song knows every note in
// advance), built from the blocks in synth_blocks.h.
#include "synth_blocks.h"

// Each kick's start time goes into mix.kickTimes before any sample is written, even when the note
// lies past the end of the mix and put drops every sample.
void kick(Mix& mix, double time, float gain) {
  mix.kickTimes.push_back(time);
  size_t start = frameAt(time), n = size_t(0.45 * SampleRate);
  double phase = 0;
  Out o = resolve({gain, 0, 0.02f, 0, false});
  Decay sweep(0.035), body(0.22), click(0.004);
  for (size_t i = 0; i < n; i++) {
    double t = double(i) / SampleRate;
    // The frequency glides from 158 Hz (48 + 110) down towards 48 Hz. After 35 ms the sweep is
    // about 0.37, which puts the body near 88 Hz.
    phase += (48.0 + 110.0 * sweep.next()) / SampleRate;
    float b = float(std::sin(2 * M_PI * phase)) * body.next();
    // The click has a fixed frequency, so it uses the time t rather than an accumulated phase. Its
    // 4 ms decay brings it to about 1% after 18 ms.
    float c = click.next() * 0.35f * float(std::sin(2 * M_PI * 1800 * t));
    // The 1.4x boost into tanh soft-clips the sum and keeps it inside -1..1 before the route's
    // gains are applied.
    put(mix, start + i, std::tanh((b + c) * 1.4f), o);
  }
}

// The seed makes each hit's noise repeatable. Only the 2600 Hz band-pass output is used, under a
// 110 ms rattle, plus a 185 Hz tone that dies faster (50 ms).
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

// The three bursts start 0, 0.011 and 0.023 s in, and all of them share one seeded noise source
// through a 1400 Hz band-pass.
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
    // The 90 ms tail begins with the third burst, so at that frame the envelope sums the tail's
    // 1.0 and that burst's 0.6.
    if (i >= bursts[2]) env += tail.next();
    float l, b;
    band.run(noise.next(), l, b);
    put(mix, start + i, b * 2.2f * env, o);
  }
}

void hat(Mix& mix, double time, float gain, bool open, uint32_t seed) {
  // Open hats last 0.5 s with a 160 ms decay; closed ones last 0.09 s with a 22 ms decay.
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
    // diff minus the 7500 Hz low-pass output is the matching high-pass, scaled by half.
    put(mix, start + i, (diff - l) * 0.5f * env.next(), o);
  }
}

void tom(Mix& mix, double time, float gain, float pitch) {
  size_t start = frameAt(time), n = size_t(0.5 * SampleRate);
  double phase = 0;
  // Toms above 120 Hz get -0.3 as the route's second value and lower toms get 0.3. This is the
  // value that pluck and bell fill from their pan argument.
  Out o = resolve({gain, pitch > 120 ? -0.3f : 0.3f, 0.15f, 0, false});
  Decay bend(0.05), env(0.18);
  for (size_t i = 0; i < n; i++) {
    // The bend starts the pitch at 1.5 times pitch and settles onto it with a 50 ms time constant.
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
      // Wrapping keeps each phase in 0..1, so the half-cycle test below gives a square wave. Four
      // partials of +-0.25 always sum within -1..1.
      if (phases[k] >= 1.0) phases[k] -= 1.0;
      metal += phases[k] < 0.5 ? 0.25f : -0.25f;
    }
    float l, b;
    // The partials are scaled by 0.3 and added to the noise before the 5000 Hz filter. A second,
    // unfiltered noise sample is drawn on the next line, so the generator advances twice per
    // frame.
    high.run(noise.next() + metal * 0.3f, l, b);
    float wash = noise.next() * 0.2f + b;
    // Subtracting half the low-pass output tilts the result towards the highs. The 0.7 s decay
    // runs across the whole 2.5 s.
    put(mix, start + i, (wash - l * 0.5f) * env.next(), o);
  }
}

void riser(Mix& mix, double time, double length, float gain, uint32_t seed) {
  // A length of zero gives n = 0, so the loop never runs and f is never divided by zero.
  size_t start = frameAt(time), n = size_t(length * SampleRate);
  Noise noise{seed};
  Svf band;
  Out o = resolve({gain, 0, 0.4f, 0.2f, false});
  for (size_t i = 0; i < n; i++) {
    double f = double(i) / double(n);
    // The band centre rises exponentially from 300 Hz at the start to 9000 Hz (300 x 30) at the
    // end. It is recomputed only every 32 samples because set calls std::tan.
    if (i % 32 == 0) band.set(float(300.0 * std::pow(30.0, f)), 0.75f);
    float l, b;
    band.run(noise.next(), l, b);
    // Level grows with the square of progress: halfway through it is 0.25 x 1.5 = 0.375, and at
    // the end it is 1.5.
    put(mix, start + i, b * float(f * f) * 1.5f, o);
  }
}

void bass(Mix& mix, double time, double length, int note, float gain) {
  // The extra 0.08 s covers the envelope's 0.06 s release, which starts at length.
  size_t start = frameAt(time), n = size_t((length + 0.08) * SampleRate);
  Saw saw;
  saw.step = midiHz(note) / SampleRate;
  double sub = 0, subStep = midiHz(note - 12) / SampleRate;
  Svf filter;
  // The last route field is true, so the bass lands on the duck buses rather than the dry ones.
  Out o = resolve({gain, 0, 0.0f, 0, true});
  Envelope env(length, 0.004, 0.2, 0.75, 0.06);
  Decay sweep(0.09);
  for (size_t i = 0; i < n; i++) {
    float s = sweep.next();
    // The cutoff starts at 1520 Hz and falls towards 220 Hz with a 90 ms constant. The sub sine
    // below runs an octave lower (note - 12).
    if (i % 16 == 0) filter.set(220.0f + 1300.0f * s, 0.45f);
    sub += subStep;
    if (sub >= 1.0) sub -= 1.0;
    float x = filter.low(saw.next()) * 0.8f + float(std::sin(2 * M_PI * sub)) * 0.6f;
    put(mix, start + i, x * env.next(), o);
  }
}

void pad(Mix& mix, double time, double length, const int* notes, int count, float gain, float brightness) {
  const double release = 1.2;
  // The time after length is the 1.2 s release. A count of 0 leaves saws empty and renders
  // silence.
  size_t start = frameAt(time), n = size_t((length + release) * SampleRate);
  // Three saws per note, a few cents apart; the notes are spread from left to
  // right and each note's outer saws lean to opposite sides. Both sides are
  // filtered once for the whole chord (the filter is linear).
  std::vector<Saw> saws(size_t(count) * 3);
  std::vector<float> toLeft(saws.size()), toRight(saws.size());
  const double cents[3] = {-9, 0, 8};
  for (int k = 0; k < count; k++) {
    // Notes are spread evenly from -0.6 to 0.6: with count 3 the pans are -0.6, 0 and 0.6, and a
    // single note sits at 0.
    float pan = count > 1 ? -0.6f + 1.2f * k / (count - 1) : 0.0f;
    for (int j = 0; j < 3; j++) {
      Saw& saw = saws[size_t(k) * 3 + j];
      saw.step = midiHz(notes[k] + cents[j] / 100.0) / SampleRate;
      saw.phase = 0.31 * j + 0.17 * k;
      // The outer saws shift by -0.5 and +0.5, clamped so the equal-power gains stay real. For
      // example, p = -1 gives left 1 and right 0, and p = 0 gives 0.707 on each side.
      float p = std::clamp(pan + (j - 1) * 0.5f, -1.0f, 1.0f);
      toLeft[size_t(k) * 3 + j] = std::sqrt(0.5f * (1.0f - p));
      toRight[size_t(k) * 3 + j] = std::sqrt(0.5f * (1.0f + p));
    }
  }
  Svf fl, fr;
  Envelope env(length, 0.35, 0.8, 0.8, release);
  // Samples go straight to the buses without put, so this bound takes the place of put's range
  // check.
  for (size_t i = 0; i < n && start + i < mix.frames; i++) {
    if (i % 32 == 0) {
      double t = double(i) / SampleRate;
      // The cutoff centres on 600 + 2200 x brightness and swings +-25% with a 0.23 Hz sine of song
      // time (time + t). Because of this, consecutive chords continue one sweep instead of each
      // restarting it.
      float cutoff = float((600.0 + 2200.0 * brightness) * (1.0 + 0.25 * std::sin(2 * M_PI * 0.23 * (time + t))));
      fl.set(cutoff, 0.2f);
      // The right filter sits 7% higher, so the two sides differ slightly.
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
    // The pad feeds the duck buses and the reverb send only; it has no delay send.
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
      // Depth stays 0 for the first 0.15 s and reaches 1 at 0.45 s. At full depth the pitch swings
      // by +-0.6% at 5.5 Hz.
      double vibrato = 1.0 + 0.006 * std::sin(2 * M_PI * 5.5 * t) * depth;
      saw.step = base * vibrato / SampleRate;
      // The pulse runs 0.3% sharp of the saw, so the two beat against each other.
      pulse.step = base * 1.003 * vibrato / SampleRate;
      // Pulse width moves between 0.3 and 0.7 at 0.7 Hz of song time.
      pulse.width = 0.5 + 0.2 * std::sin(2 * M_PI * 0.7 * (time + t));
      // The cutoff falls from 4700 Hz towards 1200 Hz with a 250 ms constant.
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
    // The cutoff drops from 5500 Hz towards 500 Hz with a 50 ms constant, so the pluck is bright
    // only at its onset.
    if (i % 16 == 0) filter.set(500.0f + 5000.0f * s, 0.4f);
    put(mix, start + i, filter.low(pulse.next()) * env.next() * 0.4f, o);
  }
}

void bell(Mix& mix, double time, int note, float gain, float pan) {
  size_t start = frameAt(time), n = size_t(2.4 * SampleRate);
  double hz = midiHz(note), carrier = 0, modulator = 0;
  Out o = resolve({gain, pan, 0.45f, 0.25f, false});
  // The modulation index starts at 2.2 and decays with a 0.35 s constant, much faster than the 0.9
  // s amplitude decay.
  Decay index(0.35, 2.2), env(0.9);
  const size_t attack = size_t(0.002 * SampleRate);
  for (size_t i = 0; i < n; i++) {
    // Two-operator FM: an inharmonic modulator whose depth dies away first.
    modulator += hz * 3.5 / SampleRate;
    carrier += hz / SampleRate;
    if (modulator >= 1.0) modulator -= 1.0;
    if (carrier >= 1.0) carrier -= 1.0;
    // The index times a sine is a phase offset in radians; dividing by 2 pi converts it to turns
    // before it is added to the carrier. tableSin wraps with floor, so negative sums work.
    float x = tableSin(carrier + index.next() * tableSin(modulator) / (2 * M_PI));
    // The level fades in linearly over the first 2 ms and is 0 at i = 0.
    float e = env.next() * (i < attack ? float(i) / attack : 1.0f);
    put(mix, start + i, x * e * 0.35f, o);
  }
}
