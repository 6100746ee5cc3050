// The recorder's command line: `zept_record [options] OUTPUT`. Every value is
// checked whole (no trailing letters, no negative times), and every moment
// against the range and the demo's end, so a typo ends the run with a message
// before anything is drawn.
#include "targets/record/record_choice.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

const char* const RecordUsage =
    "Usage: zept_record [options] OUTPUT\n"
    "       zept_record --join OUTPUT.mp4 PART.mp4...\n"
    "Plays the whole demo headless on a virtual clock and records it.\n"
    "OUTPUT ending in .mp4 receives an H.264/AAC video (through ffmpeg); any other\n"
    "OUTPUT is a folder that receives PNG stills (every frame, or the --still ones).\n"
    "Other video names (.mkv, .webm, .avi, .mov, ...) are refused.\n"
    "\n"
    "  --fps N          frames per virtual second (default 60)\n"
    "  --size WxH       picture size in pixels (default 1024x768)\n"
    "  --from S         first moment to record, in virtual seconds since start (default 0)\n"
    "  --to S           stop before this moment (default: the demo's own end); the range\n"
    "                   must hold at least one frame; past the demo's end it records to\n"
    "                   the end and says where that is\n"
    "  --still S        save the frame showing moment S (from --from, before --to and the\n"
    "                   demo's end) as a PNG named by its time; repeatable\n"
    "  --seed N         random seed for the particles (default 1)\n"
    "  --dual           compose frames as zept_dual does (shade work in a child process)\n"
    "  --stages         with --still: also save each still's frame stage by stage (the\n"
    "                   scene square, the screen copy, the composite's copies, the glow\n"
    "                   layers) and the cost of each stage, beside the still\n"
    "  --frame-log FILE write each frame's virtual time and wall-clock cost to FILE\n"
    "  --draw-all       draw every frame from the first kept one on; without it only the\n"
    "                   kept frames and the 24 before each are drawn, the others only move\n"
    "                   the demo on (the pictures are the same either way)\n"
    "  --print-scenes   print the loading frames and each scene's start and length in\n"
    "                   seconds of the timeline, one line each, and stop:\n"
    "                     loading FRAMES\n"
    "                     scene N START LENGTH\n"
    "                   (scene N begins FRAMES / fps + START seconds after the start)\n"
    "  --help           this text\n"
    "\n"
    "Several processes and machines:\n"
    "  --jobs N         split the range (--from to --to, or to the demo's end) at frame\n"
    "                   boundaries into N stretches, record them in N processes at once\n"
    "                   (each seeks to its own) sharing the cores, and join them: a video's\n"
    "                   parts without re-encoding, with the sound laid under the whole;\n"
    "                   PNG frames fill the one folder. Default 1.\n"
    "  --stretch K/N    record only the K-th of N such stretches (same split as --jobs):\n"
    "                   into a folder its PNG frames or stills, into OUTPUT.mp4 a silent\n"
    "                   video part for --join (it appears under that name only once it\n"
    "                   is complete; status 0 then, 1 when the run failed)\n"
    "  --join OUTPUT.mp4 PART.mp4...\n"
    "                   join the parts of stretches 1/N to N/N, in that order, into\n"
    "                   OUTPUT.mp4 with the sound track (from ../DATA) laid under the\n"
    "                   whole; every part is checked whole and in place first\n"
    "  For example, one video over two machines, then joined on either:\n"
    "    zept_record --fps 60 --size 3840x2160 --stretch 1/2 part1.mp4   (machine a)\n"
    "    zept_record --fps 60 --size 3840x2160 --stretch 2/2 part2.mp4   (machine b)\n"
    "    zept_record --join zept.mp4 part1.mp4 part2.mp4\n"
    "\n"
    "Run it from the folder of the programs, beside ../DATA; the program's own\n"
    "console text goes to stdout, the progress line to stderr. A line it cannot use\n"
    "ends with one message and status 2 before anything is written.\n";

namespace {
bool parseWhole(const char* text, long long low, long long high, long long& value) {
  if (!*text) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  value = v;
  return true;
}

bool parseSeconds(const char* text, double& value) {
  if (!*text) return false;
  errno = 0;
  char* end = nullptr;
  const double v = strtod(text, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0) return false;
  value = v;
  return true;
}

bool parseSize(const char* text, int& width, int& height) {
  const char* x = strchr(text, 'x');
  if (!x) return false;
  std::string w(text, size_t(x - text));
  long long wv, hv;
  // Mesa's pbuffers go up to 16384; below 16 pixels there is no picture to speak of.
  if (!parseWhole(w.c_str(), 16, 16384, wv) || !parseWhole(x + 1, 16, 16384, hv)) return false;
  width = int(wv);
  height = int(hv);
  return true;
}

// File name endings compare without regard to case: "clip.MP4" is a video too.
bool endsWith(const std::string& text, const char* suffix) {
  const size_t n = strlen(suffix);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// Names that promise a video in a container the recorder does not make. Any
// OUTPUT but .mp4 is a folder of stills, so "clip.mkv" would quietly become a
// folder of thousands of PNG files.
bool looksLikeOtherVideo(const std::string& output) {
  for (const char* ending : {".mkv", ".webm", ".avi", ".mov", ".m4v", ".mpg", ".mpeg", ".ogv", ".wmv", ".flv"})
    if (endsWith(output, ending)) return true;
  return false;
}

std::string decimal(double value) {
  char text[32];
  snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[4096];
  if (!getcwd(here, sizeof here)) return path;
  return std::string(here) + "/" + path;
}
}  // namespace

bool recordOptionTakesValue(const std::string& name) {
  for (const char* option : {"--fps", "--size", "--from", "--to", "--still", "--seed", "--frame-log", "--jobs",
                             "--stretch", "--join"})
    if (name == option) return true;
  return false;
}

std::vector<std::string> stretchCommandLine(int argc, char** argv, int k, int n, const std::string& output) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::string name = arg.substr(0, arg.find('='));
    const bool separateValue = arg.find('=') == std::string::npos && recordOptionTakesValue(name);
    if (name == "--jobs") {
      i += separateValue ? 1 : 0;
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      words.push_back(arg);
      if (separateValue && i + 1 < argc) words.push_back(argv[++i]);
      continue;
    }
    // The one OUTPUT: the stretch's own follows at the end.
  }
  words.push_back("--stretch");
  words.push_back(std::to_string(k) + "/" + std::to_string(n));
  words.push_back(output);
  return words;
}

int parseRecordOptions(int argc, char** argv, RecordSettings& s, uint64_t (*showFramesAt)(int fps),
                       std::string& error) {
  std::vector<std::string> outputs;
  std::vector<double> stillMoments;
  std::string joinOutput;
  bool recordingOptions = false;   // any option of a recording, which --join does not take
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return 1;
    if (arg == "--dual") {
      s.dual = true;
      continue;
    }
    if (arg == "--stages") {
      s.stages = true;
      continue;
    }
    if (arg == "--print-scenes") {
      s.printScenes = true;
      continue;
    }
    if (arg == "--draw-all") {
      s.drawAll = true;
      continue;
    }
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      if (arg.size() > 1 && arg[0] == '-') {
        error = "unknown option " + arg;
        return -1;
      }
      outputs.push_back(arg);
      continue;
    }
    // "--name value" or "--name=value".
    std::string name = arg, value;
    const size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (recordOptionTakesValue(name)) {
      if (i + 1 >= argc) {
        error = name + " needs a value";
        return -1;
      }
      value = argv[++i];
    }
    const char* v = value.c_str();
    long long whole;
    double seconds;
    if (name == "--fps") {
      if (!parseWhole(v, 1, 1000, whole)) {
        error = "--fps takes a whole number of frames per second from 1 to 1000, not '" + value + "'";
        return -1;
      }
      s.fps = int(whole);
    } else if (name == "--size") {
      if (!parseSize(v, s.width, s.height)) {
        error = "--size takes WIDTHxHEIGHT in pixels (16 to 16384 each), not '" + value + "'";
        return -1;
      }
    } else if (name == "--from" || name == "--to" || name == "--still") {
      if (!parseSeconds(v, seconds)) {
        error = name + " takes a time in seconds (0 or more), not '" + value + "'";
        return -1;
      }
      if (name == "--from") s.from = seconds;
      else if (name == "--to") s.to = seconds;
      else stillMoments.push_back(seconds);
    } else if (name == "--seed") {
      if (!parseWhole(v, 0, 4294967295LL, whole)) {
        error = "--seed takes a whole number from 0 to 4294967295, not '" + value + "'";
        return -1;
      }
      s.seed = unsigned(whole);
    } else if (name == "--frame-log") {
      if (value.empty()) {
        error = "--frame-log needs a file name";
        return -1;
      }
      s.frameLog = absolutePath(value);
    } else if (name == "--jobs") {
      if (!parseWhole(v, 1, 1024, whole)) {
        error = "--jobs takes a whole number of processes from 1 to 1024, not '" + value + "'";
        return -1;
      }
      s.jobs = int(whole);
    } else if (name == "--stretch") {
      const char* slash = strchr(v, '/');
      long long k = 0, n = 0;
      if (!slash || !parseWhole(std::string(v, size_t(slash - v)).c_str(), 1, 1024, k) ||
          !parseWhole(slash + 1, 1, 1024, n) || k > n) {
        error = "--stretch takes K/N, the K-th of N stretches (1 <= K <= N <= 1024), not '" + value + "'";
        return -1;
      }
      s.stretch = int(k);
      s.stretchCount = int(n);
    } else if (name == "--join") {
      if (value.empty()) {
        error = "--join needs the OUTPUT.mp4 to write";
        return -1;
      }
      joinOutput = value;
    } else {
      error = "unknown option " + arg;
      return -1;
    }
    if (name != "--join") recordingOptions = true;
  }

  if (!joinOutput.empty()) {
    if (recordingOptions || s.dual || s.stages || s.drawAll || s.printScenes) {
      error = "--join takes only OUTPUT.mp4 and the parts; the size and rate come from the parts";
      return -1;
    }
    if (!endsWith(joinOutput, ".mp4")) {
      error = "--join writes a video: OUTPUT must end in .mp4, not '" + joinOutput + "'";
      return -1;
    }
    if (outputs.empty()) {
      error = "--join needs the parts to join after OUTPUT.mp4";
      return -1;
    }
    s.output = absolutePath(joinOutput);
    for (const std::string& part : outputs) {
      if (absolutePath(part) == s.output) {
        error = "--join would write over its part '" + part + "'";
        return -1;
      }
      s.parts.push_back(absolutePath(part));
    }
    s.mode = RecordJoin;
    return 0;
  }

  if (s.printScenes) {
    if (!outputs.empty()) {
      error = "--print-scenes prints and stops; it takes no OUTPUT";
      return -1;
    }
    return 0;
  }
  if (outputs.size() != 1) {
    error = outputs.empty() ? "no OUTPUT given (a .mp4 file or a folder for PNG stills)"
                            : "more than one OUTPUT given: '" + outputs[0] + "' and '" + outputs[1] + "'";
    return -1;
  }
  if (looksLikeOtherVideo(outputs[0])) {
    error = "'" + outputs[0] + "' looks like a video, but the recorder makes videos only as .mp4; " +
            "give a name ending in .mp4, or a folder for PNG stills";
    return -1;
  }
  s.output = absolutePath(outputs[0]);
  if (endsWith(s.output, ".mp4")) {
    if (!stillMoments.empty()) {
      error = "--still saves PNG stills into a folder; OUTPUT must not end in .mp4";
      return -1;
    }
    // H.264 in 4:2:0 needs both sides even.
    if (s.width % 2 || s.height % 2) {
      error = "a video needs an even width and height, not " + std::to_string(s.width) + "x" +
              std::to_string(s.height);
      return -1;
    }
    s.mode = RecordVideo;
  } else {
    s.mode = stillMoments.empty() ? RecordEveryFrame : RecordStills;
  }
  if (s.stages && stillMoments.empty()) {
    error = "--stages saves the stages of --still frames; give at least one --still";
    return -1;
  }
  if (s.to >= 0 && s.to <= s.from) {
    error = "--to must come after --from";
    return -1;
  }

  // Every moment becomes a frame once, now that the rate is known; the show's
  // end at this rate says which of them the demo reaches.
  s.showFrames = showFramesAt(s.fps);
  const std::string showEnd = decimal(double(s.showFrames) / s.fps);
  if (frameAtOrAfter(s.from, s.fps) >= s.showFrames) {
    error = "--from " + decimal(s.from) + " lies at or past the demo's end at " + showEnd + " s";
    return -1;
  }
  const uint64_t toFrame = s.to >= 0 ? frameAtOrAfter(s.to, s.fps) : s.showFrames;
  for (double moment : stillMoments) {
    const uint64_t frame = stillFrame(moment, s.fps);
    if (moment < s.from || (s.to >= 0 && frame >= toFrame)) {
      error = "--still " + decimal(moment) + " lies outside the recorded stretch (--from/--to): a still shows a " +
              "moment from --from on, before --to";
      return -1;
    }
    if (frame >= s.showFrames) {
      error = "--still " + decimal(moment) + " lies past the demo's end at " + showEnd + " s";
      return -1;
    }
    s.stills.push_back({frame, moment});
  }
  std::sort(s.stills.begin(), s.stills.end(), [](const StillShot& a, const StillShot& b) {
    return a.frame != b.frame ? a.frame < b.frame : a.seconds < b.seconds;
  });
  s.stills.erase(std::unique(s.stills.begin(), s.stills.end(),
                             [](const StillShot& a, const StillShot& b) { return a.seconds == b.seconds; }),
                 s.stills.end());

  // Frames start every 1/fps seconds: --from and --to a hair apart may hold
  // none, and such a run would record nothing.
  const FrameRange asked = askedRange(s);
  if (s.to >= 0 && asked.count() == 0) {
    error = "--from " + decimal(s.from) + " to --to " + decimal(s.to) + " holds no frame at " +
            std::to_string(s.fps) + " frames per second; --to must lie at least one frame after --from";
    return -1;
  }
  if (s.jobs > 1 && s.stretchCount > 0) {
    error = "--jobs and --stretch do not go together: --jobs runs the stretches itself";
    return -1;
  }
  if (s.jobs > 1 && !s.frameLog.empty()) {
    error = "--frame-log measures one process; leave out --jobs (or record one --stretch)";
    return -1;
  }
  const int parts = s.jobs > 1 ? s.jobs : s.stretchCount;
  if (parts > 1 && uint64_t(parts) > asked.count()) {
    error = std::string(s.jobs > 1 ? "--jobs " : "--stretch K/") + std::to_string(parts) + " asks for more " +
            (s.jobs > 1 ? "jobs" : "stretches") + " than the range has frames (" + std::to_string(asked.count()) +
            ")";
    return -1;
  }
  return 0;
}
