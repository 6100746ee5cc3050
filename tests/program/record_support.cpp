// The recorder's test helpers: run folders, the recorder's runs, the scene
// times of the timeline, pictures through ImageMagick, and picture measures.
#include "record_support.h"
#include "fixtures.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

RecordRun runRecorder(const char* tag, const std::vector<std::string>& args, const std::string& output,
                      bool withData, double timeoutSeconds, const std::vector<std::string>& environment) {
  // Each run gets a fresh folder from makeTempDir, so runs with one tag never share output; the
  // recorder is copied into bin/ and started from there, so it finds DATA and INFO one level up.
  RecordRun run;
  run.root = makeTempDir(tag);
  fs::create_directories(run.root + "/bin");
  fs::create_directories(run.root + "/INFO");
  // With data, DATA is a symlink to the stage's DATA rather than a copy; without, it is an empty
  // folder.
  if (withData) fs::create_directory_symlink(stageDir() + "/DATA", run.root + "/DATA");
  else fs::create_directories(run.root + "/DATA");
  fs::copy_file(stageDir() + "/bin/zept_record", run.root + "/bin/zept_record");
  if (!output.empty()) run.output = run.root + "/" + output;

  RunOptions options;
  // Through env, so that an entry such as PATH replaces the runner's own
  // instead of standing behind it.
  options.argv = {"/usr/bin/env", "LC_ALL=C"};
  // The extra environment entries come after LC_ALL=C and before the program name, so env sets
  // them all for the recorder whatever the runner's environment holds.
  options.argv.insert(options.argv.end(), environment.begin(), environment.end());
  options.argv.push_back("./zept_record");
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  // OUTPUT is always the last argument, after every entry of args.
  if (!output.empty()) options.argv.push_back(run.output);
  options.workingDirectory = run.root + "/bin";
  options.timeoutSeconds = timeoutSeconds;
  run.result = runAndWait(options);
  return run;
}

std::string stillName(double seconds) {
  char name[32];
  // The width of 7 counts the point and three decimals, so 12.5 s gives "012.500.png" and names of
  // moments under 1000 s sort in time order.
  snprintf(name, sizeof name, "%07.3f.png", seconds);
  return name;
}

std::vector<std::string> withStills(std::vector<std::string> args, const std::vector<double>& moments, double tail) {
  // Starting at 0, an empty moments list gives --to equal to tail.
  double last = 0;
  for (double m : moments) {
    args.push_back("--still");
    args.push_back(std::to_string(m));
    last = m > last ? m : last;
  }
  args.push_back("--to");
  args.push_back(std::to_string(last + tail));
  return args;
}

void removeRunFolder(const std::string& root) {
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

const ShowTimes& showTimes() {
  // A function-local static, so --print-scenes runs once per test process and every later call
  // reads the parsed result.
  static const ShowTimes times = [] {
    ShowTimes t;
    RecordRun run = runRecorder("print_scenes", {"--print-scenes"}, "", false, 30);
    std::istringstream lines(run.result.out);
    // The output is read word by word: "loading N" sets the loading frames, and "scene k start
    // length" appends a scene only while k is the next number (1, 2, ...); the first scene out of
    // order ends the reading.
    for (std::string word; lines >> word;) {
      if (word == "loading") lines >> t.loadingFrames;
      if (word != "scene") continue;
      int scene = 0;
      double start = 0, length = 0;
      lines >> scene >> start >> length;
      if (scene != int(t.sceneStart.size()) + 1) break;
      t.sceneStart.push_back(start);
      t.sceneLength.push_back(length);
    }
    // A failed run, no loading frames or no scenes stops the whole test process with the
    // recorder's output on stderr.
    if (run.result.status != 0 || t.loadingFrames <= 0 || t.sceneStart.empty()) {
      fprintf(stderr, "zept_record --print-scenes gave no scene times (status %d):\n%s%s\n", run.result.status,
              run.result.out.c_str(), run.result.err.c_str());
      abort();
    }
    removeRunFolder(run.root);
    return t;
  }();
  return times;
}

int loadingFrames() { return showTimes().loadingFrames; }

int showStepsPerFrame(int fps) {
  // Caches one steps count per frame rate, so each rate starts the recorder at most once.
  static std::map<int, int> known;
  const auto at = known.find(fps);
  if (at != known.end()) return at->second;
  RecordRun run = runRecorder("print_steps", {"--fps", std::to_string(fps), "--print-scenes"}, "", false, 30);
  // Stays 1 when the output has no "steps" word.
  int steps = 1;
  std::istringstream lines(run.result.out);
  for (std::string word; lines >> word;)
    if (word == "steps") lines >> steps;
  if (run.result.status != 0 || steps < 1) {
    fprintf(stderr, "zept_record --fps %d --print-scenes failed (status %d):\n%s%s\n", fps, run.result.status,
            run.result.out.c_str(), run.result.err.c_str());
    abort();
  }
  removeRunFolder(run.root);
  return known[fps] = steps;
}

double sceneStart(int scene, int fps) {
  const ShowTimes& t = showTimes();
  const int last = int(t.sceneStart.size());
  double seconds = 0;
  if (scene >= 1 && scene <= last) seconds = t.sceneStart[size_t(scene - 1)];
  else if (scene == last + 1) seconds = t.sceneStart.back() + t.sceneLength.back();
  // Loading frames pass one per show step, so with 15 loading frames at 5 fps and 1 step per frame
  // the timeline starts 15 / (5 * 1) = 3 s in; a scene number outside 1 to last + 1 adds 0
  // seconds.
  return double(t.loadingFrames) / (fps * showStepsPerFrame(fps)) + seconds;
}

double timelineSeconds() {
  const ShowTimes& t = showTimes();
  return t.sceneStart.empty() ? 0 : t.sceneStart.back() + t.sceneLength.back();
}

Picture loadPicture(const std::string& path, int width, int height) {
  Picture picture;
  const std::string ppm = makeTempDir("picture") + "/p.ppm";
  std::string command = "convert '" + path + "'";
  // Only a name ending in ".tga" gets -flip.
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".tga") == 0) command += " -flip";
  // The "!" makes ImageMagick stretch to exactly width x height, ignoring the aspect ratio.
  if (width > 0) command += " -resize " + std::to_string(width) + "x" + std::to_string(height) + "!";
  command += " -depth 8 'ppm:" + ppm + "' 2>/dev/null";
  // A failed conversion returns the empty picture (0 x 0, no pixels).
  if (system(command.c_str()) != 0) return picture;
  const std::string bytes = readFile(ppm);
  removeRunFolder(fs::path(ppm).parent_path().string());
  // P6, width, height, maximum (each after blanks and # comments, which
  // carry a picture's name), one blank, then the pixels.
  int fields[3] = {0, 0, 0};
  // Parsing starts just past the "P6" magic checked on the next line.
  size_t at = 2;
  if (bytes.compare(0, 2, "P6") != 0) return picture;
  // Reads width, height and maximum in turn, each after any run of blanks and '#' comments running
  // to the end of their line.
  for (int& field : fields) {
    while (at < bytes.size() && (isspace(uint8_t(bytes[at])) || bytes[at] == '#')) {
      if (bytes[at] == '#') at = bytes.find('\n', at);
      if (at == std::string::npos) return picture;
      ++at;
    }
    while (at < bytes.size() && isdigit(uint8_t(bytes[at]))) field = field * 10 + (bytes[at++] - '0');
  }
  const int w = fields[0], h = fields[1];
  // One blank byte separates the maximum from the pixels.
  const size_t start = at + 1;
  // Only 8-bit samples (maximum 255) are taken, and the file must hold all w * h * 3 bytes;
  // otherwise the picture stays empty.
  if (fields[2] != 255 || bytes.size() < start + size_t(w) * size_t(h) * 3) return picture;
  picture.width = w;
  picture.height = h;
  picture.rgb.assign(bytes.begin() + long(start), bytes.begin() + long(start + size_t(w) * size_t(h) * 3));
  return picture;
}

Picture crop(const Picture& p, int x0, int y0, int width, int height) {
  Picture part;
  // A rectangle not wholly inside the picture gives an empty picture.
  if (x0 < 0 || y0 < 0 || x0 + width > p.width || y0 + height > p.height) return part;
  part.width = width;
  part.height = height;
  // Rows are copied one at a time, since each source row is p.width pixels long and only width of
  // them are wanted.
  for (int y = 0; y < height; ++y)
    part.rgb.insert(part.rgb.end(), p.at(x0, y0 + y), p.at(x0, y0 + y) + size_t(width) * 3);
  return part;
}

namespace {
struct PixelRange {
  int x0, y0, x1, y1;
};
// Box fractions are rounded to whole pixels, so a left edge of 512 / 640 = 0.8 on a 640-wide
// picture starts at column 512; right and bottom are exclusive.
PixelRange pixels(const Picture& p, Box b) {
  return {int(std::lround(b.left * p.width)), int(std::lround(b.top * p.height)),
          int(std::lround(b.right * p.width)), int(std::lround(b.bottom * p.height))};
}
}  // namespace

double meanLevel(const Picture& p, Box box) {
  const PixelRange r = pixels(p, box);
  double sum = 0;
  long count = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x, ++count) sum += p.at(x, y)[0] + p.at(x, y)[1] + p.at(x, y)[2];
  // The sum covers three channels per pixel, hence count * 3; an empty range gives 0.
  return count ? sum / double(count * 3) : 0;
}

double fractionWhere(const Picture& p, Box box, bool (*test)(int r, int g, int b)) {
  const PixelRange r = pixels(p, box);
  long hits = 0, count = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x, ++count) {
      const uint8_t* c = p.at(x, y);
      if (test(c[0], c[1], c[2])) ++hits;
    }
  // An empty range gives 0 rather than dividing by zero.
  return count ? double(hits) / double(count) : 0;
}

namespace {
struct Sums {
  double a = 0, b = 0, aa = 0, bb = 0, ab = 0;
  long n = 0;
  void add(double u, double v) { a += u, b += v, aa += u * u, bb += v * v, ab += u * v, ++n; }
  double pearson() const {
    if (n == 0) return 0;
    // Single-pass sums: covariance and variances come from the running totals, e.g. cov = sum(uv)
    // - sum(u) sum(v) / n.
    const double cov = ab - a * b / double(n), va = aa - a * a / double(n), vb = bb - b * b / double(n);
    // A constant series has no variance, and the correlation is then reported as 0.
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0;
  }
};
}  // namespace

double correlation(const Picture& a, const Picture& b, Box box, int channel) {
  // Pictures of different sizes, or empty ones, give 0; the box is turned into pixels from a's
  // size.
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 0;
  const PixelRange r = pixels(a, box);
  Sums sums;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x)
      for (int c = 0; c < 3; ++c)
        if (channel < 0 || channel == c) sums.add(a.at(x, y)[c], b.at(x, y)[c]);
  return sums.pearson();
}

double correlationAt(const Picture& a, int x0, int y0, const Picture& b) {
  Sums sums;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const int ax = x0 + x, ay = y0 + y;
      // Pixels of b that land outside a are skipped, so only the overlap counts.
      if (ax < 0 || ay < 0 || ax >= a.width || ay >= a.height) continue;
      for (int c = 0; c < 3; ++c) sums.add(a.at(ax, ay)[c], b.at(x, y)[c]);
    }
  return sums.pearson();
}

double meanDifference(const Picture& a, const Picture& b) {
  // A size mismatch or empty picture returns 255, the largest possible mean, so a check expecting
  // 0 fails.
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
  return sum / double(a.rgb.size());
}

double fractionDiffering(const Picture& a, const Picture& b, int levels) {
  // A size mismatch or empty picture counts as everything differing.
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1;
  long differing = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) differing += std::abs(int(a.rgb[i]) - int(b.rgb[i])) > levels;
  return double(differing) / double(a.rgb.size());
}

// A print-only run, which leaves the folder set up with the recorder and the stage's DATA for
// scripts to use.
RecordRun makeRecorderFolder(const char* tag) { return runRecorder(tag, {"--print-scenes"}, "", true, 30); }

RunResult runScript(const RecordRun& folder, const std::string& script, double timeoutSeconds) {
  RunOptions options;
  options.argv = {"/bin/sh", "-c", script};
  // Scripts run in bin/, beside the copied recorder.
  options.workingDirectory = folder.root + "/bin";
  options.timeoutSeconds = timeoutSeconds;
  return runAndWait(options);
}

std::vector<std::string> namesContaining(const std::string& folder, const std::string& part) {
  std::vector<std::string> found;
  // Matches on the entry's own name, not its path, and recurses into subfolders.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().filename().string().find(part) != std::string::npos) found.push_back(entry.path().string());
  std::sort(found.begin(), found.end());
  return found;
}

std::string toolsWithFfmpeg(const std::string& script) {
  const std::string tools = makeTempDir("record_tools");
  writeFile(tools + "/ffmpeg", "#!/bin/sh\n" + script);
  // owner_all gives the owner read, write and execute, so the script can be run as ffmpeg.
  std::filesystem::permissions(tools + "/ffmpeg", std::filesystem::perms::owner_all);
  return tools;
}

long videoFrames(const std::string& video) {
  const std::string counted = commandOutput("ffprobe -v error -count_packets -select_streams v:0 -show_entries "
                                            "stream=nb_read_packets -of csv=p=0 '" + video + "' 2>/dev/null");
  // Any output not starting with a digit, such as an error or nothing, becomes -1.
  return counted.empty() || counted[0] < '0' || counted[0] > '9' ? -1 : std::stol(counted);
}
