// The sound track "zept_hm": an original piece in A minor at 124 beats per
// minute, about three and a half minutes long. It starts with the first scene
// (when loading ends), and its sections turn at the bars nearest the scene
// changes: intro (0-19 s), logo build-up (to 31 s), main groove over the
// landscape (to 100 s), the rings (to 141 s), the fire (to 174 s), and the
// closing with a long fading tail.
#include "music.h"
#include "datagen.h"
#include <chrono>
#include <ctime>
#include <cstdio>
#include <thread>

namespace {

constexpr double Bpm = 124.0;
constexpr double Beat = 60.0 / Bpm;
constexpr double Sixteenth = Beat / 4;
constexpr double Bar = Beat * 4;

// The level the track is mastered to. Video sites and streaming players turn
// anything louder than -14 LUFS down, so more loudness only costs headroom.
// The ceiling leaves room for the lossy encoders, whose decoded waves
// overshoot the peaks they were given: on this track by 0.65 dB in the Ogg;
// mastered 4 LU louder, so that the limiter worked hard, 1.3 dB in the Ogg and
// 2.3 dB in the recorder's AAC, which is encoded again from the decoded Ogg.
constexpr double TargetLufs = -14.0, CeilingDbtp = -3.0;
// LAME at 128 kbit/s gives its input back 0.45 dB quieter, the same at every
// frequency (sines of 100 Hz, 1 kHz and 5 kHz alike; nothing lost at 256
// kbit/s and up), and this track's MP3 measured 0.5 LU below its Ogg. The MP3
// is fed that much louder, so the two platforms' files play equally loud.
constexpr int Mp3Kbps = 128;
constexpr double Mp3LevelLossDb = 0.45;

// Section starts in bars: 10 bars = 19.35 s, 16 = 30.97 s, 52 = 100.6 s,
// 73 = 141.3 s, 90 = 174.2 s, 97 = 187.7 s.
constexpr int LogoBar = 10, MainBar = 16, RingsBar = 52, FireBar = 73, OutroBar = 90, TailBar = 97, EndBar = 107;

double at(int bar, double sixteenth = 0) { return bar * Bar + sixteenth * Sixteenth; }

struct Chord {
  int bass;
  int notes[4];
};
const Chord Am{45, {57, 60, 64, 69}}, F{41, {53, 57, 60, 65}}, C{48, {55, 60, 64, 67}}, G{43, {55, 59, 62, 67}},
    Em{40, {52, 55, 59, 64}}, Dm{50, {57, 62, 65, 69}}, Bb{46, {58, 62, 65, 70}}, E{40, {52, 56, 59, 64}};

// A note of a melody: start and length in sixteenths within its bar, pitch.
struct Note {
  int bar;
  double start, length;
  int pitch;
};

// The main theme over Am F C G, two four-bar phrases.
const Note Theme[] = {
    {0, 0, 4, 76},  {0, 4, 2, 74},  {0, 6, 2, 72},  {0, 8, 4, 74},  {0, 12, 4, 76}, {1, 0, 4, 77},
    {1, 4, 2, 76},  {1, 6, 2, 74},  {1, 8, 6, 72},  {1, 14, 2, 69}, {2, 0, 4, 67},  {2, 4, 4, 72},
    {2, 8, 4, 76},  {2, 12, 4, 79}, {3, 0, 6, 77},  {3, 6, 2, 76},  {3, 8, 8, 74},  {4, 0, 4, 76},
    {4, 4, 4, 81},  {4, 8, 2, 79},  {4, 10, 2, 76}, {4, 12, 4, 74}, {5, 0, 4, 72},  {5, 4, 2, 74},
    {5, 6, 2, 76},  {5, 8, 4, 77},  {5, 12, 4, 81}, {6, 0, 6, 79},  {6, 6, 2, 76},  {6, 8, 4, 72},
    {6, 12, 4, 76}, {7, 0, 6, 74},  {7, 6, 2, 76},  {7, 8, 4, 74},  {7, 12, 4, 71},
};

// The rings' tune over F G Em Am.
const Note RingTune[] = {
    {0, 0, 6, 81}, {0, 6, 2, 79}, {0, 8, 4, 77}, {0, 12, 4, 72}, {1, 0, 6, 74}, {1, 6, 2, 76},
    {1, 8, 8, 79}, {2, 0, 4, 76}, {2, 4, 4, 79}, {2, 8, 4, 83}, {2, 12, 4, 81}, {3, 0, 8, 81},
    {3, 8, 4, 76}, {3, 12, 4, 72},
};

// The fire's long calls over Dm Bb C E.
const Note FireTune[] = {
    {0, 0, 8, 74}, {0, 8, 8, 77}, {1, 0, 8, 77}, {1, 8, 8, 74}, {2, 0, 12, 76}, {2, 12, 4, 79},
    {3, 0, 4, 81}, {3, 4, 4, 80}, {3, 8, 8, 76},
};

uint32_t seedOf(int bar, int step, int voice) { return hash3i(bar, step, voice, 0x5eed); }

void padChord(Mix& m, int bar, double bars, const Chord& c, float gain, float brightness) {
  pad(m, at(bar), bars * Bar - 0.05, c.notes, 4, gain, brightness);
}

// Eighth-note bass with octave jumps, a line that moves under the chord.
void bassBar(Mix& m, int bar, const Chord& c, float gain) {
  static const int offsets[8] = {0, 0, 12, 0, 0, 7, 12, 0};
  for (int i = 0; i < 8; i++) bass(m, at(bar, i * 2), Sixteenth * 1.6, c.bass + offsets[i], gain * (i % 2 ? 0.8f : 1.0f));
}

void arpBar(Mix& m, int bar, const Chord& c, float gain) {
  static const int order[16] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 2, 4, 5, 6, 5, 4, 2};
  for (int i = 0; i < 16; i++) {
    int idx = order[i];
    int note = c.notes[idx % 4] + 12 * (idx / 4) + 12;
    pluck(m, at(bar, i), note, gain * (i % 4 == 0 ? 1.0f : 0.7f), i % 2 ? 0.5f : -0.5f);
  }
}

void bellArp(Mix& m, int bar, const Chord& c, float gain) {
  static const int order[8] = {0, 1, 2, 3, 2, 1, 2, 3};
  for (int i = 0; i < 8; i++) bell(m, at(bar, i * 2), c.notes[order[i]] + 12, gain * (i == 0 ? 1.0f : 0.7f), i % 2 ? 0.4f : -0.4f);
}

// Four on the floor with claps on two and four and off-beat hats.
void grooveBar(Mix& m, int bar, float energy, bool sixteenthHats) {
  for (int b = 0; b < 4; b++) kick(m, at(bar, b * 4), 0.9f);
  clap(m, at(bar, 4), 0.42f * energy, seedOf(bar, 4, 1));
  clap(m, at(bar, 12), 0.42f * energy, seedOf(bar, 12, 1));
  snare(m, at(bar, 12), 0.2f * energy, seedOf(bar, 12, 2));
  for (int s = 0; s < 16; s++) {
    bool offbeat = s % 4 == 2;
    if (offbeat) hat(m, at(bar, s), 0.22f * energy, s == 14 && bar % 2 == 1, seedOf(bar, s, 3));
    else if (sixteenthHats && s % 2 == 1) hat(m, at(bar, s), 0.07f * energy, false, seedOf(bar, s, 3));
  }
}

void snareRoll(Mix& m, int bar, int per16, float from, float to) {
  int steps = 16 / per16;
  for (int i = 0; i < steps; i++) {
    float t = float(i) / steps;
    snare(m, at(bar, i * per16), mixf(from, to, t), seedOf(bar, i, 7));
  }
}

void tomFill(Mix& m, int bar) {
  const float pitches[6] = {180, 160, 140, 120, 100, 85};
  for (int i = 0; i < 6; i++) tom(m, at(bar, 10 + i), 0.5f, pitches[i]);
}

void melody(Mix& m, const Note* notes, size_t count, int firstBar, int transpose, float gain) {
  for (size_t i = 0; i < count; i++)
    lead(m, at(firstBar + notes[i].bar, notes[i].start), notes[i].length * Sixteenth * 0.92, notes[i].pitch + transpose,
         gain);
}

void compose(Mix& m) {
  // Intro: pads open up slowly, bells arpeggiate, a soft pulse begins.
  const Chord intro[5] = {Am, F, C, G, Am};
  for (int i = 0; i < 5; i++) padChord(m, i * 2, 2, intro[i], 0.22f, 0.15f + 0.08f * i);
  for (int bar = 2; bar < LogoBar; bar++) bellArp(m, bar, intro[bar / 2], 0.18f + 0.02f * (bar - 2));
  for (int bar = 6; bar < LogoBar; bar++)
    for (int b = 0; b < 4; b++) kick(m, at(bar, b * 4), 0.35f + 0.05f * (bar - 6));
  for (int bar = 8; bar < LogoBar; bar++)
    for (int s = 2; s < 16; s += 4) hat(m, at(bar, s), 0.1f, false, seedOf(bar, s, 3));

  // Logo: a hit as the logo slides in, then a build-up into the landscape.
  crash(m, at(LogoBar), 0.5f, 11);
  kick(m, at(LogoBar), 1.0f);
  padChord(m, LogoBar, 2, Dm, 0.26f, 0.7f);
  padChord(m, LogoBar + 2, 2, F, 0.24f, 0.5f);
  padChord(m, LogoBar + 4, 2, E, 0.26f, 0.6f);
  bass(m, at(LogoBar), Bar * 2, Dm.bass - 12, 0.5f);
  bass(m, at(LogoBar + 2), Bar * 2, F.bass, 0.45f);
  bass(m, at(LogoBar + 4), Bar * 2, E.bass, 0.45f);
  for (int bar = LogoBar + 2; bar < MainBar; bar++)
    for (int b = 0; b < 4; b++) kick(m, at(bar, b * 4), 0.6f + 0.05f * (bar - LogoBar));
  for (int i = 0; i < 4; i++) bell(m, at(LogoBar, i * 3), Dm.notes[i] + 12, 0.25f, i % 2 ? 0.5f : -0.5f);
  snareRoll(m, MainBar - 2, 2, 0.12f, 0.3f);
  snareRoll(m, MainBar - 1, 1, 0.25f, 0.55f);
  riser(m, at(MainBar - 3), 3 * Bar, 0.35f, 12);

  // Main groove over the landscape: Am F C G, the theme from the ninth bar.
  const Chord main[4] = {Am, F, C, G};
  for (int bar = MainBar; bar < RingsBar; bar++) {
    const Chord& c = main[(bar - MainBar) % 4];
    bool breakdown = bar >= RingsBar - 4 && bar < RingsBar - 1;
    padChord(m, bar, 1, c, 0.2f, breakdown ? 0.3f : 0.55f);
    if (!breakdown) {
      grooveBar(m, bar, 1.0f, bar >= MainBar + 8);
      bassBar(m, bar, c, 0.42f);
    } else {
      bellArp(m, bar, c, 0.24f);
      for (int s = 2; s < 16; s += 4) hat(m, at(bar, s), 0.15f, false, seedOf(bar, s, 3));
    }
    if (bar >= MainBar + 24 && bar < MainBar + 32) arpBar(m, bar, c, 0.16f);
  }
  crash(m, at(MainBar), 0.55f, 13);
  crash(m, at(MainBar + 8), 0.4f, 14);
  crash(m, at(MainBar + 24), 0.4f, 15);
  melody(m, Theme, std::size(Theme), MainBar + 8, 0, 0.34f);
  melody(m, Theme, std::size(Theme), MainBar + 16, 0, 0.34f);
  melody(m, Theme, std::size(Theme), MainBar + 24, 12, 0.26f);
  tomFill(m, MainBar + 15);
  tomFill(m, MainBar + 31);
  bassBar(m, RingsBar - 1, main[3], 0.42f);
  snareRoll(m, RingsBar - 1, 1, 0.15f, 0.5f);
  riser(m, at(RingsBar - 2), 2 * Bar, 0.3f, 16);

  // Rings: F G Em Am with a running arpeggio; everything thins out for the
  // fade to black at the end of the scene.
  const Chord rings[4] = {F, G, Em, Am};
  crash(m, at(RingsBar), 0.5f, 17);
  for (int bar = RingsBar; bar < FireBar; bar++) {
    const Chord& c = rings[(bar - RingsBar) % 4];
    bool fading = bar >= FireBar - 3;
    float level = fading ? 0.4f + 0.2f * float(FireBar - bar) : 1.0f;
    padChord(m, bar, 1, c, 0.2f, 0.65f);
    arpBar(m, bar, c, 0.17f * level);
    if (!fading) {
      grooveBar(m, bar, 1.0f, true);
      bassBar(m, bar, c, 0.42f);
    }
  }
  melody(m, RingTune, std::size(RingTune), RingsBar + 4, 0, 0.3f);
  melody(m, RingTune, std::size(RingTune), RingsBar + 8, 0, 0.3f);
  melody(m, RingTune, std::size(RingTune), RingsBar + 12, -12, 0.3f);
  melody(m, RingTune, std::size(RingTune), RingsBar + 16, 0, 0.22f);
  for (int bar = RingsBar + 12; bar < RingsBar + 16; bar++) bellArp(m, bar, rings[(bar - RingsBar) % 4], 0.12f);
  tomFill(m, RingsBar + 11);

  // Fire: darker harmony, syncopated kicks, sixteenth bass, long calls.
  const Chord fire[4] = {Dm, Bb, C, E};
  crash(m, at(FireBar), 0.6f, 18);
  for (int bar = FireBar; bar < OutroBar; bar++) {
    const Chord& c = fire[(bar - FireBar) % 4];
    bool fading = bar >= OutroBar - 3;
    padChord(m, bar, 1, c, 0.19f, 0.35f);
    if (fading) continue;
    for (int s : {0, 6, 8, 14}) kick(m, at(bar, s), 0.85f);
    snare(m, at(bar, 4), 0.4f, seedOf(bar, 4, 2));
    snare(m, at(bar, 12), 0.45f, seedOf(bar, 12, 2));
    clap(m, at(bar, 12), 0.25f, seedOf(bar, 12, 1));
    for (int s = 0; s < 16; s++) hat(m, at(bar, s), s % 2 ? 0.07f : 0.13f, false, seedOf(bar, s, 3));
    for (int s = 0; s < 16; s++)
      bass(m, at(bar, s), Sixteenth * 0.8, c.bass - (c.bass > 44 ? 12 : 0) + (s % 4 == 3 ? 12 : 0), 0.34f);
    if ((bar - FireBar) % 4 == 3) tomFill(m, bar);
  }
  for (int rep = 0; rep < 3; rep++) melody(m, FireTune, std::size(FireTune), FireBar + 2 + rep * 4, rep == 1 ? 12 : 0, 0.3f);

  // Closing: the theme slowly on bells over the first chords, then one long
  // A minor that fades away after the demo has ended.
  crash(m, at(OutroBar), 0.45f, 19);
  const Chord outro[4] = {Am, F, C, G};
  for (int i = 0; i < 4; i++) padChord(m, OutroBar + i, 1, outro[i], 0.22f, 0.45f);
  padChord(m, OutroBar + 4, EndBar - OutroBar - 4 - 1, Am, 0.22f, 0.3f);
  bass(m, at(OutroBar + 4), Bar * 5, Am.bass - 12, 0.35f);
  for (const Note& n : Theme)
    if (n.bar < 4) bell(m, at(OutroBar + n.bar, n.start), n.pitch, 0.3f, 0.0f);
  for (int i = 0; i < 6; i++) bell(m, at(TailBar + i, 0), Am.notes[i % 4] + 12, 0.22f - 0.03f * i, i % 2 ? 0.4f : -0.4f);
}

}  // namespace

bool writeSoundTrack(const std::string& root, std::vector<std::string>& log) {
  auto clockStart = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - clockStart).count(); };
  // Processor time of this thread, beside the wall clock: the machine is shared.
  auto cpu = [] {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
  };
  double cpuStart = cpu();
  const double seconds = EndBar * Bar + 1.5;
  Mix mix = makeMix(seconds);
  compose(mix);
  double composed = elapsed(), composedCpu = cpu() - cpuStart;
  std::vector<float> stereo = finishMix(mix, Sixteenth * 3);
  // Fade the tail, so the track ends in silence.
  size_t frames = stereo.size() / 2, fadeFrom = size_t(at(TailBar + 2) * SampleRate);
  for (size_t i = fadeFrom; i < frames; i++) {
    float k = 1.0f - float(i - fadeFrom) / float(frames - fadeFrom);
    stereo[i * 2] *= k * k;
    stereo[i * 2 + 1] *= k * k;
  }
  double synthesis = elapsed(), synthesisCpu = cpu() - cpuStart;
  // Mastered after the fade, on exactly the samples the encoders get.
  const Mastered mastered = master(stereo, TargetLufs, CeilingDbtp);
  double mastering = elapsed(), masteringCpu = cpu() - cpuStart;
  const std::string ogg = root + "/aud/zept_hm.ogg", mp3 = root + "/aud/zept_hm.mp3";
  bool mp3Ok = false;
  double mp3Done = 0;
  // The two encoders are independent and each takes a while: run them side by side.
  std::thread mp3Thread([&] {
    mp3Ok = encodeMp3(stereo, mp3.c_str(), Mp3Kbps, float(std::pow(10.0, Mp3LevelLossDb / 20.0)));
    mp3Done = elapsed();
  });
  bool oggOk = encodeOgg(stereo, ogg.c_str(), 0.35f);
  double oggDone = elapsed();
  mp3Thread.join();
  char line[240];
  snprintf(line, sizeof line, "zept_hm: %.1f s, 44100 Hz stereo, %d bars at %.0f bpm; ogg %s, mp3 %s", seconds,
           EndBar, Bpm, oggOk ? "ok" : "FAILED", mp3Ok ? "ok" : "FAILED");
  log.push_back(line);
  snprintf(line, sizeof line, "mix %.1f LUFS, %.1f dBTP; mastered to %.2f LUFS, %.2f dBTP (scaled and limited %d %s)",
           mastered.loudnessBefore, mastered.peakBefore, mastered.loudness, mastered.peak, mastered.rounds,
           mastered.rounds == 1 ? "time" : "times");
  log.push_back(line);
  snprintf(line, sizeof line,
           "wall clock: notes %.2f s, effects %.2f s, mastering %.2f s, vorbis done at %.2f s, lame done at %.2f s; "
           "processor: notes %.2f s, effects %.2f s, mastering %.2f s",
           composed, synthesis - composed, mastering - synthesis, oggDone, mp3Done, composedCpu,
           synthesisCpu - composedCpu, masteringCpu - synthesisCpu);
  log.push_back(line);
  return oggOk && mp3Ok;
}
