// The recorder's video: H.264 and AAC in an MP4 as long as the recorded
// stretch (the whole demo: loading plus the timeline's holds), with the
// sound track laid under it from the frame at which the program starts the
// music, checked with ffprobe and by decoding the sound.
#include "record_support.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {
constexpr int Fps = 5;
constexpr int Rate = 44100;   // the sound is compared at the track's own rate, one channel
// The music starts with the timeline, after the loading frames.
double musicStart() { return double(loadingFrames()) / Fps; }

// ffprobe's view of a video: "video.codec_name", "audio.codec_name", ...,
// "audio" present when there is a sound stream, and the file's "duration".
std::map<std::string, std::string> probe(const std::string& video) {
  const std::string listing = makeTempDir("record_probe") + "/probe.txt";
  const std::string command = "ffprobe -v error -show_entries "
                              "stream=codec_type,codec_name,width,height,r_frame_rate:format=duration "
                              "-of compact=p=0 '" + video + "' > '" + listing + "'";
  std::map<std::string, std::string> fields;
  const bool probed = system(command.c_str()) == 0;
  const std::string text = probed ? readFile(listing) : "";
  removeRunFolder(fs::path(listing).parent_path().string());
  // One line per stream, then one for the file: key=value pairs split by '|'.
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::map<std::string, std::string> line;
    size_t field = at;
    while (field < end) {
      size_t bar = text.find('|', field);
      if (bar == std::string::npos || bar > end) bar = end;
      const std::string pair = text.substr(field, bar - field);
      const size_t eq = pair.find('=');
      if (eq != std::string::npos) line[pair.substr(0, eq)] = pair.substr(eq + 1);
      field = bar + 1;
    }
    const std::string prefix = line.count("codec_type") ? line["codec_type"] + "." : "";
    if (!prefix.empty()) fields[line["codec_type"]] = "1";
    for (const auto& [key, value] : line) fields[prefix + key] = value;
    at = end + 1;
  }
  return fields;
}

// The sound of a file as one channel of 16-bit samples at Rate.
std::vector<int16_t> decodeSound(const std::string& path) {
  const std::string raw = makeTempDir("record_sound") + "/sound.raw";
  const std::string command = "ffmpeg -v error -nostdin -i '" + path + "' -map 0:a -ac 1 -ar " +
                              std::to_string(Rate) + " -f s16le '" + raw + "'";
  std::vector<int16_t> samples;
  if (system(command.c_str()) == 0) {
    const std::string bytes = readFile(raw);
    samples.resize(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1]) << 8));
  }
  removeRunFolder(fs::path(raw).parent_path().string());
  return samples;
}

// Seconds until the first sample louder than about -40 dB.
double onset(const std::vector<int16_t>& samples) {
  for (size_t i = 0; i < samples.size(); ++i)
    if (std::abs(int(samples[i])) > 330) return double(i) / Rate;
  return -1;
}

// Correlation of `a` from sample `at` with `b` from sample 0, over `count`.
double correlationOf(const std::vector<int16_t>& a, long at, const std::vector<int16_t>& b, long count) {
  double ab = 0, aa = 0, bb = 0;
  for (long i = 0; i < count; ++i) {
    if (at + i < 0 || size_t(at + i) >= a.size() || size_t(i) >= b.size()) continue;
    const double u = a[size_t(at + i)], v = b[size_t(i)];
    ab += u * v, aa += u * u, bb += v * v;
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

const std::vector<int16_t>& track() {
  static const std::vector<int16_t> samples = decodeSound(stageDir() + "/DATA/aud/zept_hm.ogg");
  return samples;
}
}  // namespace

TEST(RecordVideo, WholeDemoLastsLoadingPlusTheTimelineWithTheTrackFromTheMusicStart) {
  RecordRun run = runRecorder("record_video", {"--fps", std::to_string(Fps), "--size", "128x96"}, "demo.mp4");
  ASSERT_TRUE(run.result.exited) << "killed after the timeout";
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  // The program's own transcript still ends with its three closing lines.
  EXPECT_NE(run.result.out.find("Program lez"), std::string::npos);
  EXPECT_FALSE(fs::exists(run.output + ".partial.mp4"));

  std::map<std::string, std::string> p = probe(run.output);
  EXPECT_EQ(p["video.codec_name"], "h264");
  EXPECT_EQ(p["video.width"], "128");
  EXPECT_EQ(p["video.height"], "96");
  EXPECT_EQ(p["video.r_frame_rate"], "5/1");
  EXPECT_EQ(p["audio.codec_name"], "aac");
  // Fifteen loading frames, then the timeline's holds: within one frame.
  ASSERT_FALSE(p["duration"].empty());
  EXPECT_NEAR(std::stod(p["duration"]), musicStart() + timelineSeconds(), 1.0 / Fps + 0.001);
  // The progress lines the recorder writes into a pipe ("zept_record:  45%,
  // 87.2 s of 191.2 s, ..."): from the music start on, the total they count
  // toward is the video's length, so the percentage and the time left hold
  // to the last frame.
  int progressLines = 0;
  std::string wrongTotals;
  for (size_t at = run.result.err.find("zept_record: "); at != std::string::npos;
       at = run.result.err.find("zept_record: ", at + 1)) {
    int percent = 0;
    double done = 0, total = 0;
    if (sscanf(run.result.err.c_str() + at, "zept_record: %d%%, %lf s of %lf s", &percent, &done, &total) != 3) continue;
    if (done < musicStart()) continue;
    ++progressLines;
    if (std::fabs(total - std::stod(p["duration"])) > 1.0 / Fps + 0.001)
      wrongTotals += run.result.err.substr(at, run.result.err.find('\n', at) - at) + "\n";
  }
  EXPECT_GE(progressLines, 10) << run.result.err;
  EXPECT_EQ(wrongTotals, "") << "progress lines whose total is not the video's " << p["duration"] << " s";

  // The track sounds from the frame after loading on, exactly where it would
  // in the real program: its own first sound, moved by the music start.
  const std::vector<int16_t> sound = decodeSound(run.output);
  ASSERT_FALSE(track().empty());
  ASSERT_FALSE(sound.empty());
  EXPECT_NEAR(onset(sound), musicStart() + onset(track()), 0.002);
  if (!HasFailure()) removeRunFolder(run.root);
}

TEST(RecordVideo, StretchesCarryTheTrackFromTheMomentTheProgramStartedIt) {
  struct Stretch {
    const char* name;
    double from, to;
    bool sound;   // the music starts (at musicStart()) before the stretch ends
  };
  const Stretch stretches[] = {
      {"ends before the music", 0, 2, false},
      {"music starts inside", 2, 5, true},
      {"starts after the music", 10, 12, true},
  };
  ASSERT_FALSE(track().empty());
  for (const Stretch& s : stretches) {
    SCOPED_TRACE(s.name);
    RecordRun run = runRecorder("record_stretch",
                                {"--fps", std::to_string(Fps), "--size", "128x96", "--from", std::to_string(s.from),
                                 "--to", std::to_string(s.to)},
                                "stretch.mp4", true, 300);
    ASSERT_TRUE(run.result.exited);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    std::map<std::string, std::string> p = probe(run.output);
    ASSERT_FALSE(p["duration"].empty());
    EXPECT_NEAR(std::stod(p["duration"]), s.to - s.from, 1.0 / Fps + 0.001);
    EXPECT_EQ(p.count("audio"), s.sound ? 1u : 0u);
    if (!s.sound) continue;
    const std::vector<int16_t> sound = decodeSound(run.output);
    ASSERT_FALSE(sound.empty());
    // Second by second, the video's sound is the track at (video time + from -
    // musicStart()); the best alignment within 20 ms must be the exact one.
    const double trackAt = s.from - musicStart();
    const long videoAt = trackAt >= 0 ? 0 : long(std::lround(-trackAt * Rate));
    const long trackStart = trackAt >= 0 ? long(std::lround(trackAt * Rate)) : 0;
    const std::vector<int16_t> piece(track().begin() + trackStart, track().begin() + trackStart + Rate);
    long bestLag = 0;
    double best = -2;
    for (long lag = -Rate / 50; lag <= Rate / 50; ++lag) {
      const double c = correlationOf(sound, videoAt + lag, piece, Rate / 2);
      if (c > best) best = c, bestLag = lag;
    }
    EXPECT_GT(best, 0.8);
    EXPECT_LE(std::abs(bestLag), 44) << "off by " << bestLag << " samples";
    if (videoAt > 0) {
      // Silence before the start.
      const std::vector<int16_t> before(sound.begin(), sound.begin() + videoAt - Rate / 100);
      EXPECT_LT(onset(before), 0);
    }
    if (!HasFailure()) removeRunFolder(run.root);
  }
}

// The video's sound as sites and players measure it: the whole show with the
// track under it, at one frame a second and 32 x 24 pixels (the pictures play
// no part in the sound, which is the AAC encoded again from the decoded Ogg).
// From the music start to the show's end the video carries the track but for
// its last 20 s, a fading tail at -23 LUFS that counts for next to nothing in
// the gated integrated loudness (the Ogg's first 188.2 s measure -13.9 LUFS,
// the whole -14.0), so the figure is the track's as heard.
TEST(RecordVideo, SoundIsAtMinus14LufsWithTruePeaksBelowMinus1Dbtp) {
  RecordRun run = runRecorder("record_loudness", {"--fps", "1", "--size", "32x24"}, "loudness.mp4", true, 600);
  ASSERT_TRUE(run.result.exited) << "killed after the timeout";
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(probe(run.output)["audio.codec_name"], "aac");
  const Loudness l = measureLoudness(run.output);
  ASSERT_FALSE(std::isnan(l.integrated)) << "ffmpeg's ebur128 gave no integrated loudness";
  ASSERT_FALSE(std::isnan(l.truePeak)) << "ffmpeg's ebur128 gave no true peak";
  EXPECT_GE(l.integrated, -15.0);
  EXPECT_LE(l.integrated, -13.0);
  EXPECT_LE(l.truePeak, -1.0);
  if (!HasFailure()) removeRunFolder(run.root);
}
