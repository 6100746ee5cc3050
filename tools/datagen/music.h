// The sound track's synthesiser: stereo buses in memory, one render function
// per instrument (synth.cpp; each adds one note into the buses), the effects
// that turn the buses into one stereo signal (mix.cpp), and the mastering and
// encoding of the final 44.1 kHz stereo signal (master.cpp, encode.cpp).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int SampleRate = 44100;

// The frame of the track a moment (in seconds) falls on; moments before the
// start fall on its first frame.
inline size_t frameAt(double t) { return size_t(std::max(0.0, t) * SampleRate + 0.5); }

struct Mix {
  size_t frames = 0;
  std::vector<float> dryL, dryR;     // drums, leads and effects
  std::vector<float> duckL, duckR;   // bass and pads: pushed down by every kick
  std::vector<float> reverbSend;     // mono sends
  std::vector<float> delaySend;
  std::vector<double> kickTimes;     // seconds; the ducking follows them
};
Mix makeMix(double seconds);

// Where a note goes: level, stereo position (-1 left .. 1 right), send levels,
// and whether it belongs to the ducked bus.
struct Route {
  float gain, pan, reverb, delay;
  bool ducked;
};

// Instruments. Times in seconds, pitches as MIDI note numbers (69 = A 440 Hz).
void kick(Mix& mix, double time, float gain);
void snare(Mix& mix, double time, float gain, uint32_t seed);
void clap(Mix& mix, double time, float gain, uint32_t seed);
void hat(Mix& mix, double time, float gain, bool open, uint32_t seed);
void tom(Mix& mix, double time, float gain, float pitch);
void crash(Mix& mix, double time, float gain, uint32_t seed);
void riser(Mix& mix, double time, double length, float gain, uint32_t seed);
void bass(Mix& mix, double time, double length, int note, float gain);
// A sustained chord of `count` notes spread across the stereo field.
void pad(Mix& mix, double time, double length, const int* notes, int count, float gain, float brightness);
void lead(Mix& mix, double time, double length, int note, float gain);
void pluck(Mix& mix, double time, int note, float gain, float pan);
void bell(Mix& mix, double time, int note, float gain, float pan);

// Effects (mix.cpp): ducking, ping-pong delay, reverb and a gentle limiter;
// returns interleaved stereo floats at no particular level (master() sets it).
std::vector<float> finishMix(Mix& mix, double delaySeconds);

// Mastering (master.cpp). Integrated loudness in LUFS (K-weighted, gated, of
// the whole signal; -inf for silence) and true peak in dBTP (four-times
// oversampled) of interleaved stereo.
double integratedLoudness(const std::vector<float>& stereo);
double truePeak(const std::vector<float>& stereo);
struct Mastered {
  double loudnessBefore = 0, peakBefore = 0;   // as the mix came in
  double loudness = 0, peak = 0;               // as it leaves
  int rounds = 0;                              // of scaling and limiting
};
// Scales the track to `targetLufs` and limits its true peaks to `ceilingDbtp`.
Mastered master(std::vector<float>& stereo, double targetLufs, double ceilingDbtp);

// Writers of the two compressed files. The MP3's samples are scaled by
// `scale` on the way into the encoder (see song.cpp for why).
bool encodeOgg(const std::vector<float>& stereo, const char* path, float quality);
bool encodeMp3(const std::vector<float>& stereo, const char* path, int kbps, float scale);
