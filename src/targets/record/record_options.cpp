// The recorder's command line: `zept_record [options] OUTPUT`. Every value is
// checked whole (no trailing letters, no negative times), and every moment
// against the range and the demo's end, so a typo ends the run with a message
// before anything is drawn. Each option stands once, in one table: the usage
// text is made from it, the line is read by it, and a --jobs child's line is
// rebuilt by it, so the three cannot drift apart.
#include "targets/record/record_choice.h"
#include "demo/demo.h"
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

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

// A time of the show: a decimal (or hexadecimal) number of 0 or more. "nan"
// and "inf" (which strtod takes too) are no time; a number too large for a
// double ("1e400") is read as the largest one, past any end as 1e20 is, so
// that the checks against the show's end say what is wrong with it; one too
// small for a double ("1e-400") is as good as 0; "-0" is 0.
bool parseSeconds(const char* text, double& value) {
  if (!*text) return false;
  errno = 0;
  char* end = nullptr;
  double v = strtod(text, &end);
  if (*end != '\0' || std::isnan(v) || (std::signbit(v) && (v != 0 || errno == ERANGE))) return false;
  if (std::isinf(v)) {
    if (errno != ERANGE) return false;
    v = DBL_MAX;
  }
  value = v == 0 ? 0.0 : v;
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

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[4096];
  if (!getcwd(here, sizeof here)) return path;
  return std::string(here) + "/" + path;
}

// What the line has given so far: the settings, and what the checks after
// the whole line still need.
struct Reading {
  RecordSettings& s;
  std::vector<std::string> outputs;   // the words that are no option: OUTPUT, or --join's parts
  std::vector<double> stillMoments;
  std::string joinOutput;
  bool recordingOptions = false;      // any option of a recording, which --join does not take
  bool help = false;
};

struct RecordOption;
// Reads one option's value (empty for a switch) into `r`; false, with `error`
// set, when the value cannot be used.
using ReadOption = bool (*)(const RecordOption& option, const std::string& value, Reading& r, std::string& error);

// A value that is a whole number (readWhole): its bounds, what it counts
// (for the message; null for a bare number) and where it goes.
struct WholeNumber {
  long long low, high;
  const char* counting;
  void (*store)(RecordSettings& s, long long value);
};

struct RecordOption {
  const char* name;
  const char* value = nullptr;              // what the usage calls its value ("N", "WxH"); null for a switch
  ReadOption read;
  bool RecordSettings::*turnsOn = nullptr;  // the setting a switch turns on (turnOn)
  WholeNumber whole = {};                   // a whole-number value (readWhole)
  bool ofRecording = true;                  // a setting of a recording, which --join does not take
  bool severalProcesses = false;            // listed under "Several processes and machines"
  const char* usage;                        // its lines in the usage text, beside the option and its value
};

bool readWhole(const RecordOption& option, const std::string& value, Reading& r, std::string& error) {
  const WholeNumber& kind = option.whole;
  long long whole;
  if (!parseWhole(value.c_str(), kind.low, kind.high, whole)) {
    error = std::string(option.name) + " takes a whole number" +
            (kind.counting ? std::string(" of ") + kind.counting : std::string()) + " from " +
            std::to_string(kind.low) + " to " + std::to_string(kind.high) + ", not '" + value + "'";
    return false;
  }
  kind.store(r.s, whole);
  return true;
}

bool readSize(const RecordOption& option, const std::string& value, Reading& r, std::string& error) {
  if (!parseSize(value.c_str(), r.s.width, r.s.height)) {
    error = std::string(option.name) + " takes WIDTHxHEIGHT in pixels (16 to 16384 each), not '" + value + "'";
    return false;
  }
  return true;
}

// --from, --to and --still share what a moment is.
bool readMoment(const RecordOption& option, const std::string& value, double& seconds, std::string& error) {
  if (!parseSeconds(value.c_str(), seconds)) {
    error = std::string(option.name) + " takes a time in seconds (0 or more), not '" + value + "'";
    return false;
  }
  return true;
}

bool readFrom(const RecordOption& option, const std::string& value, Reading& r, std::string& error) {
  return readMoment(option, value, r.s.from, error);
}

bool readTo(const RecordOption& option, const std::string& value, Reading& r, std::string& error) {
  return readMoment(option, value, r.s.to, error);
}

bool readStill(const RecordOption& option, const std::string& value, Reading& r, std::string& error) {
  double seconds;
  if (!readMoment(option, value, seconds, error)) return false;
  r.stillMoments.push_back(seconds);
  return true;
}

bool readFrameLog(const RecordOption& option, const std::string& value, Reading& r, std::string& error) {
  if (value.empty()) {
    error = std::string(option.name) + " needs a file name";
    return false;
  }
  r.s.frameLog = absolutePath(value);
  return true;
}

bool readStretch(const RecordOption& option, const std::string& value, Reading& r, std::string& error) {
  const char* v = value.c_str();
  const char* slash = strchr(v, '/');
  long long k = 0, n = 0;
  if (!slash || !parseWhole(std::string(v, size_t(slash - v)).c_str(), 1, 1024, k) ||
      !parseWhole(slash + 1, 1, 1024, n) || k > n) {
    error = std::string(option.name) + " takes K/N, the K-th of N stretches (1 <= K <= N <= 1024), not '" + value +
            "'";
    return false;
  }
  r.s.stretch = int(k);
  r.s.stretchCount = int(n);
  return true;
}

bool readJoin(const RecordOption& option, const std::string& value, Reading& r, std::string& error) {
  if (value.empty()) {
    error = std::string(option.name) + " needs the OUTPUT.mp4 to write";
    return false;
  }
  r.joinOutput = value;
  return true;
}

bool turnOn(const RecordOption& option, const std::string&, Reading& r, std::string&) {
  r.s.*option.turnsOn = true;
  return true;
}

bool askForHelp(const RecordOption&, const std::string&, Reading& r, std::string&) {
  r.help = true;
  return true;
}

// In the order the usage lists them.
const RecordOption Options[] = {
    {.name = "--fps", .value = "N", .read = readWhole,
     .whole = {1, 1000, "frames per second", [](RecordSettings& s, long long fps) { s.fps = int(fps); }},
     .usage = "frames per virtual second, a whole number (default 60).\n"
              "The camera's glide is damped frame by frame, so its path\n"
              "differs with the rate; where it would cross the scenery (the\n"
              "rates listed below), the show is stepped at a multiple of the\n"
              "rate whose path is clear and every k-th step is recorded"},
    {.name = "--size", .value = "WxH", .read = readSize, .usage = "picture size in pixels (default 1024x768)"},
    {.name = "--from", .value = "S", .read = readFrom,
     .usage = "first moment to record, in virtual seconds since start (default 0)"},
    {.name = "--to", .value = "S", .read = readTo,
     .usage = "stop before this moment (default: the demo's own end); the range\n"
              "must hold at least one frame; past the demo's end it records to\n"
              "the end and says where that is"},
    {.name = "--still", .value = "S", .read = readStill,
     .usage = "save the frame showing moment S (from --from, before --to and the\n"
              "demo's end) as a PNG named by its time; repeatable"},
    {.name = "--seed", .value = "N", .read = readWhole,
     .whole = {0, 4294967295LL, nullptr, [](RecordSettings& s, long long seed) { s.seed = unsigned(seed); }},
     .usage = "random seed for the particles (default 1)"},
    {.name = "--dual", .read = turnOn, .turnsOn = &RecordSettings::dual,
     .usage = "compose frames as zept_dual does (shade work in a child process)"},
    {.name = "--stages", .read = turnOn, .turnsOn = &RecordSettings::stages,
     .usage = "with --still: also save each still's frame stage by stage (the\n"
              "scene square, the screen copy, the composite's copies, the glow\n"
              "layers) and the cost of each stage, beside the still"},
    {.name = "--frame-log", .value = "FILE", .read = readFrameLog,
     .usage = "write each frame's virtual time and wall-clock cost to FILE"},
    {.name = "--draw-all", .read = turnOn, .turnsOn = &RecordSettings::drawAll,
     .usage = "draw every frame from the first kept one on; without it only the\n"
              "kept frames and the 24 before each are drawn, the others only move\n"
              "the demo on (the pictures are the same either way)"},
    {.name = "--print-scenes", .read = turnOn, .turnsOn = &RecordSettings::printScenes,
     .usage = "print the loading frames and each scene's start and length in\n"
              "seconds of the timeline, one line each, and stop:\n"
              "  loading FRAMES\n"
              "  steps K           (only where --fps is stepped K times finer)\n"
              "  scene N START LENGTH\n"
              "(scene N begins FRAMES / (fps x K) + START seconds after the\n"
              "start; K is 1 where no steps line is printed)"},
    {.name = "--help", .read = askForHelp, .ofRecording = false, .usage = "this text"},
    {.name = "--jobs", .value = "N", .read = readWhole,
     .whole = {1, 1024, "processes", [](RecordSettings& s, long long jobs) { s.jobs = int(jobs); }},
     .severalProcesses = true,
     .usage = "split the range (--from to --to, or to the demo's end) at frame\n"
              "boundaries into N stretches, record them in N processes at once\n"
              "(each seeks to its own) sharing the cores, and join them: a video's\n"
              "parts without re-encoding, with the sound laid under the whole;\n"
              "PNG frames fill the one folder. Default 1."},
    {.name = "--stretch", .value = "K/N", .read = readStretch, .severalProcesses = true,
     .usage = "record only the K-th of N such stretches (same split as --jobs):\n"
              "into a folder its PNG frames or stills, into OUTPUT.mp4 a silent\n"
              "video part for --join (it appears under that name only once it\n"
              "is complete; status 0 then, 1 when the run failed)"},
    {.name = "--join", .value = "OUTPUT.mp4 PART.mp4...", .read = readJoin, .ofRecording = false,
     .severalProcesses = true,
     .usage = "join the parts of stretches 1/N to N/N, in that order, into\n"
              "OUTPUT.mp4 with the sound track (from ../DATA) laid under the\n"
              "whole; every part is checked whole and in place first"},
};

const RecordOption* findOption(const std::string& name) {
  for (const RecordOption& option : Options)
    if (name == option.name) return &option;
  return nullptr;
}

// One option's lines of the usage: the option and its value in a column of
// their own, its text beside them (on the next line when they fill the
// column), every further line of the text under the first.
void addUsageLines(std::string& text, const RecordOption& option) {
  const size_t textColumn = 19;
  std::string left = std::string("  ") + option.name;
  if (option.value) left += std::string(" ") + option.value;
  text += left;
  if (left.size() < textColumn) text.append(textColumn - left.size(), ' ');
  else text += "\n" + std::string(textColumn, ' ');
  for (const char* c = option.usage; *c; ++c) {
    text += *c;
    if (*c == '\n') text.append(textColumn, ' ');
  }
  text += '\n';
}
}  // namespace

namespace {
// The rates --fps steps finer, from the engine's list, each with the steps a
// second its show then runs at, wrapped as the usage's other lines are.
std::string steppedRatesText() {
  std::string text = "\nRates stepped finer (--fps N: the show's steps a second):\n", line = " ";
  for (int i = 0; i < CameraCrossingRateCount; ++i) {
    const int fps = CameraCrossingRates[i];
    const std::string entry = " " + std::to_string(fps) + ": " + std::to_string(fps * recordingStepsPerFrame(fps)) +
                              (i + 1 < CameraCrossingRateCount ? "," : "");
    if (line.size() + entry.size() > 78) {
      text += line + "\n";
      line = " ";
    }
    line += entry;
  }
  return text + line + "\n";
}
}  // namespace

std::string recordUsage() {
  std::string text =
      "Usage: zept_record [options] OUTPUT\n"
      "       zept_record --join OUTPUT.mp4 PART.mp4...\n"
      "Plays the whole demo headless on a virtual clock and records it.\n"
      "OUTPUT ending in .mp4 receives an H.264/AAC video (through ffmpeg); any other\n"
      "OUTPUT is a folder that receives PNG stills (every frame, or the --still ones).\n"
      "Other video names (.mkv, .webm, .avi, .mov, ...) are refused.\n"
      "\n";
  for (const RecordOption& option : Options)
    if (!option.severalProcesses) addUsageLines(text, option);
  text += steppedRatesText();
  text += "\nSeveral processes and machines:\n";
  for (const RecordOption& option : Options)
    if (option.severalProcesses) addUsageLines(text, option);
  text +=
      "  For example, one video over two machines, then joined on either:\n"
      "    zept_record --fps 60 --size 3840x2160 --stretch 1/2 part1.mp4   (machine a)\n"
      "    zept_record --fps 60 --size 3840x2160 --stretch 2/2 part2.mp4   (machine b)\n"
      "    zept_record --join zept.mp4 part1.mp4 part2.mp4\n"
      "\n"
      "Run it from the folder of the programs, beside ../DATA; the program's own\n"
      "console text goes to stdout, the progress line to stderr. A line it cannot use\n"
      "ends with one message and status 2 before anything is written.\n";
  return text;
}

bool recordOptionTakesValue(const std::string& name) {
  const RecordOption* option = findOption(name);
  return option && option->value;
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


namespace {
// The words of the line after the program's name, taken one by one.
struct LineWords {
  int count;
  char** words;
  int next = 1;
  bool left() const { return next < count; }
  std::string take() { return words[next++]; }
};

bool isLongOption(const std::string& word) { return word.size() >= 2 && word.compare(0, 2, "--") == 0; }

// A word that is no long option: an OUTPUT (or a part for --join), unless it
// is a short option, which the recorder has none of but --help's -h.
bool readPlainWord(const std::string& word, Reading& r, std::string& error) {
  if (word == "-h") {
    r.help = true;
    return true;
  }
  if (word.size() > 1 && word[0] == '-') {
    error = "unknown option " + word;
    return false;
  }
  r.outputs.push_back(word);
  return true;
}

// "--name value" or "--name=value"; a switch is only ever "--name". The
// option's own reading takes the value from there.
bool readLongOption(const std::string& word, LineWords& words, Reading& r, std::string& error) {
  const size_t eq = word.find('=');
  const std::string name = word.substr(0, eq);
  const RecordOption* option = findOption(name);
  if (!option || (!option->value && eq != std::string::npos)) {
    error = "unknown option " + word;
    return false;
  }
  std::string value;
  if (eq != std::string::npos) {
    value = word.substr(eq + 1);
  } else if (option->value) {
    if (!words.left()) {
      error = name + " needs a value";
      return false;
    }
    value = words.take();
  }
  if (!option->read(*option, value, r, error)) return false;
  if (option->ofRecording) r.recordingOptions = true;
  return true;
}

// ---- The checks of the whole line, in the order parseRecordOptions asks them.

// --join takes OUTPUT.mp4 and the parts alone: the size and rate come from the
// parts, and none of them is OUTPUT itself.
bool takeJoinParts(Reading& r, std::string& error) {
  RecordSettings& s = r.s;
  if (r.recordingOptions) {
    error = "--join takes only OUTPUT.mp4 and the parts; the size and rate come from the parts";
    return false;
  }
  if (!endsWith(r.joinOutput, ".mp4")) {
    error = "--join writes a video: OUTPUT must end in .mp4, not '" + r.joinOutput + "'";
    return false;
  }
  if (r.outputs.empty()) {
    error = "--join needs the parts to join after OUTPUT.mp4";
    return false;
  }
  s.output = absolutePath(r.joinOutput);
  for (const std::string& part : r.outputs) {
    if (absolutePath(part) == s.output) {
      error = "--join would write over its part '" + part + "'";
      return false;
    }
    s.parts.push_back(absolutePath(part));
  }
  s.mode = RecordJoin;
  return true;
}

bool checkPrintScenesAlone(const Reading& r, std::string& error) {
  if (!r.outputs.empty()) {
    error = "--print-scenes prints and stops; it takes no OUTPUT";
    return false;
  }
  return true;
}

// A video: no stills, and a size H.264 in 4:2:0 can hold, both sides even.
bool checkVideo(const Reading& r, std::string& error) {
  const RecordSettings& s = r.s;
  if (!r.stillMoments.empty()) {
    error = "--still saves PNG stills into a folder; OUTPUT must not end in .mp4";
    return false;
  }
  if (s.width % 2 || s.height % 2) {
    error = "a video needs an even width and height, not " + std::to_string(s.width) + "x" +
            std::to_string(s.height);
    return false;
  }
  return true;
}

// The one OUTPUT, and the mode its name asks for: a .mp4 video, else a folder
// of every frame or of the stills.
bool takeOutput(Reading& r, std::string& error) {
  RecordSettings& s = r.s;
  if (r.outputs.size() != 1) {
    error = r.outputs.empty() ? "no OUTPUT given (a .mp4 file or a folder for PNG stills)"
                              : "more than one OUTPUT given: '" + r.outputs[0] + "' and '" + r.outputs[1] + "'";
    return false;
  }
  if (looksLikeOtherVideo(r.outputs[0])) {
    error = "'" + r.outputs[0] + "' looks like a video, but the recorder makes videos only as .mp4; " +
            "give a name ending in .mp4, or a folder for PNG stills";
    return false;
  }
  s.output = absolutePath(r.outputs[0]);
  if (!endsWith(s.output, ".mp4")) {
    s.mode = r.stillMoments.empty() ? RecordEveryFrame : RecordStills;
    return true;
  }
  if (!checkVideo(r, error)) return false;
  s.mode = RecordVideo;
  return true;
}

bool checkStagesHaveStills(const Reading& r, std::string& error) {
  if (r.s.stages && r.stillMoments.empty()) {
    error = "--stages saves the stages of --still frames; give at least one --still";
    return false;
  }
  return true;
}

bool checkToAfterFrom(const RecordSettings& s, std::string& error) {
  if (s.to >= 0 && s.to <= s.from) {
    error = "--to must come after --from";
    return false;
  }
  return true;
}

// Where the show ends at this rate, as the messages give it.
std::string showEndText(const RecordSettings& s) { return formatted(double(s.showFrames) / s.fps); }

// --from lies before the show's end, and for a range before its last frame
// begins: a --from inside the last frame's time leaves no frame to begin a
// range with, while a still there shows that last frame, so a folder of
// stills goes on.
bool checkFromInShow(const RecordSettings& s, std::string& error) {
  if (stillFrame(s.from, s.fps) >= s.showFrames) {
    error = "--from " + formatted(s.from) + " lies at or past the demo's end at " + showEndText(s) + " s";
    return false;
  }
  if (s.mode != RecordStills && frameAtOrAfter(s.from, s.fps) >= s.showFrames) {
    error = "--from " + formatted(s.from) + " lies inside the demo's last frame, from " +
            formatted(double(s.showFrames - 1) / s.fps) + " s to its end at " + showEndText(s) +
            " s: no frame is left to begin with";
    return false;
  }
  return true;
}

// A still (at `frame`) shows a moment from --from on, before --to, that the show reaches.
bool checkStill(const RecordSettings& s, double moment, uint64_t frame, std::string& error) {
  if (moment < s.from || (s.to >= 0 && frame >= frameAtOrAfter(s.to, s.fps))) {
    error = "--still " + formatted(moment) + " lies outside the recorded stretch (--from/--to): a still shows a " +
            "moment from --from on, before --to";
    return false;
  }
  if (frame >= s.showFrames) {
    error = "--still " + formatted(moment) + " lies past the demo's end at " + showEndText(s) + " s";
    return false;
  }
  return true;
}

// The stills in the order of their frames, each moment once, each named.
void orderAndNameStills(std::vector<StillShot>& stills) {
  std::sort(stills.begin(), stills.end(), [](const StillShot& a, const StillShot& b) {
    return a.frame != b.frame ? a.frame < b.frame : a.seconds < b.seconds;
  });
  stills.erase(std::unique(stills.begin(), stills.end(),
                           [](const StillShot& a, const StillShot& b) { return a.seconds == b.seconds; }),
               stills.end());
  // Named by all of them, so that every process of --jobs names them alike.
  const std::vector<std::string> names = stillNames(stills);
  for (size_t i = 0; i < stills.size(); ++i) stills[i].name = names[i];
}

// Each --still, in the order given, becomes the frame that shows it.
bool placeStills(Reading& r, std::string& error) {
  RecordSettings& s = r.s;
  for (double moment : r.stillMoments) {
    const uint64_t frame = stillFrame(moment, s.fps);
    if (!checkStill(s, moment, frame, error)) return false;
    s.stills.push_back({frame, moment});
  }
  orderAndNameStills(s.stills);
  return true;
}

// Frames start every 1/fps seconds: --from and --to a hair apart may hold
// none, and such a run would record nothing.
bool checkRangeHoldsAFrame(const RecordSettings& s, std::string& error) {
  if (s.to >= 0 && askedRange(s).count() == 0) {
    error = "--from " + formatted(s.from) + " to --to " + formatted(s.to) + " holds no frame at " +
            std::to_string(s.fps) + " frames per second; --to must lie at least one frame after --from";
    return false;
  }
  return true;
}

// --jobs runs the stretches itself, in processes of their own.
bool checkJobsAlone(const RecordSettings& s, std::string& error) {
  if (s.jobs > 1 && s.stretchCount > 0) {
    error = "--jobs and --stretch do not go together: --jobs runs the stretches itself";
    return false;
  }
  if (s.jobs > 1 && !s.frameLog.empty()) {
    error = "--frame-log measures one process; leave out --jobs (or record one --stretch)";
    return false;
  }
  return true;
}

// Every job or stretch gets a frame at least.
bool checkPartsHaveFrames(const RecordSettings& s, std::string& error) {
  const int parts = s.jobs > 1 ? s.jobs : s.stretchCount;
  const uint64_t frames = askedRange(s).count();
  if (parts > 1 && uint64_t(parts) > frames) {
    error = std::string(s.jobs > 1 ? "--jobs " : "--stretch K/") + std::to_string(parts) + " asks for more " +
            (s.jobs > 1 ? "jobs" : "stretches") + " than the range has frames (" + std::to_string(frames) + ")";
    return false;
  }
  return true;
}

OptionsRead goOnIf(bool usable) { return usable ? OptionsRead::Go : OptionsRead::Refused; }
}  // namespace

OptionsRead parseRecordOptions(int argc, char** argv, RecordSettings& s, uint64_t (*showFramesAt)(int fps),
                               std::string& error) {
  // Each word in order, each option by its own reading. --help (or -h) ends
  // the reading wherever it stands, even before words the checks of the whole
  // line would refuse; a word refused before it still ends the run.
  Reading r{s};
  for (LineWords words{argc, argv}; words.left();) {
    const std::string word = words.take();
    if (!(isLongOption(word) ? readLongOption(word, words, r, error) : readPlainWord(word, r, error)))
      return OptionsRead::Refused;
    if (r.help) return OptionsRead::Help;
  }
  // Then the line as a whole, each check in turn: the first problem found is the one told.
  if (!r.joinOutput.empty()) return goOnIf(takeJoinParts(r, error));
  if (s.printScenes) return goOnIf(checkPrintScenesAlone(r, error));
  if (!takeOutput(r, error) || !checkStagesHaveStills(r, error) || !checkToAfterFrom(s, error))
    return OptionsRead::Refused;
  // Every moment becomes a frame once, now that the rate is known; the show's
  // end at this rate says which of them the demo reaches.
  s.steps = recordingStepsPerFrame(s.fps);
  s.showFrames = showFramesAt(s.fps);
  return goOnIf(checkFromInShow(s, error) && placeStills(r, error) && checkRangeHoldsAFrame(s, error) &&
                checkJobsAlone(s, error) && checkPartsHaveFrames(s, error));
}
