// Moments of the show, as the recorder draws them: it prints the scene times,
// then saves stills at a few moments of the loading phase and of every scene.
#include "sheet.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
constexpr int StillRate = 25;   // frames per second of the recording; fewer frames to step through

// Scene 0 is the loading phase; `at` is the fraction of the scene (of the
// loading frames) where the still is taken. Scene 3, the flight over the
// landscape, is the longest and changes most.
struct Moment {
  int scene;
  double at;
};
const Moment Moments[] = {{0, 0.34}, {1, 0.5},  {2, 0.55}, {3, 0.14}, {3, 0.56}, {3, 0.78},
                          {3, 0.97}, {4, 0.28}, {4, 0.72}, {5, 0.25}, {5, 0.75}, {6, 0.2}};

std::string quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string secondsText(double seconds) {
  char text[32];
  snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}
}  // namespace

bool sceneTiles(const std::string& recorder, const std::string& scratch, int width, int height,
                std::vector<Tile>& tiles, std::string& error) {
  // "loading FRAMES" and "scene N START LENGTH", START counted from the end of loading.
  int loadingFrames = -1;
  std::vector<double> starts, lengths;
  FILE* pipe = popen((quote(recorder) + " --print-scenes").c_str(), "r");
  if (!pipe) {
    error = "cannot start " + recorder;
    return false;
  }
  char line[256];
  while (fgets(line, sizeof line, pipe)) {
    int scene;
    double start, length;
    if (sscanf(line, "loading %d", &loadingFrames) == 1) continue;
    if (sscanf(line, "scene %d %lf %lf", &scene, &start, &length) == 3 && scene == int(starts.size()) + 1) {
      starts.push_back(start);
      lengths.push_back(length);
    }
  }
  if (pclose(pipe) != 0 || loadingFrames < 0 || starts.empty()) {
    error = recorder + " --print-scenes gave no scene times";
    return false;
  }

  std::vector<double> moments;
  std::vector<std::string> labels;
  for (const Moment& m : Moments) {
    if (m.scene > int(starts.size())) continue;
    if (m.scene == 0) {
      const int frame = std::min(loadingFrames - 1, int(m.at * loadingFrames));
      moments.push_back(double(frame) / StillRate);
      labels.push_back("loading frame " + std::to_string(frame + 1));
      continue;
    }
    const double into = m.at * lengths[size_t(m.scene - 1)];
    const double seconds = double(loadingFrames) / StillRate + starts[size_t(m.scene - 1)] + into;
    // On a frame of the recording, so the still shows the moment named.
    moments.push_back(std::round(seconds * StillRate) / StillRate);
    char label[64];
    snprintf(label, sizeof label, "scene %d at %.1f s", m.scene, into);
    labels.push_back(label);
  }

  const std::string stills = scratch + "/stills", log = scratch + "/record.log";
  std::string command = quote(recorder) + " --fps " + std::to_string(StillRate) + " --size " +
                        std::to_string(width) + "x" + std::to_string(height) + " --to " + secondsText(moments.back() + 1.0 / StillRate);
  for (double s : moments) command += " --still " + secondsText(s);
  command += " " + quote(stills) + " >" + quote(log) + " 2>&1";
  const int status = system(command.c_str());
  if (status != 0) {
    error = recorder + " failed (status " + std::to_string(status) + "); its output is in " + log;
    return false;
  }

  // The stills are named by their moment, so their names sort in time order.
  std::vector<std::string> files;
  std::error_code listError;
  for (const auto& entry : fs::directory_iterator(stills, listError))
    if (entry.path().extension() == ".png") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  if (files.size() != moments.size()) {
    error = recorder + " saved " + std::to_string(files.size()) + " stills, not " + std::to_string(moments.size());
    return false;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    Tile tile;
    if (!readPng(files[i], tile) || tile.width != width || tile.height != height) {
      error = "cannot read the still " + files[i];
      return false;
    }
    tile.label = labels[i];
    tiles.push_back(std::move(tile));
  }
  return true;
}
