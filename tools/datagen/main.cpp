// zept_datagen OUTDIR: writes the demo's whole DATA tree (models, textures,
// pictures, height maps and the sound track) into OUTDIR. The output depends on
// nothing but this program, so every run writes the same bytes.
#include "datagen.h"
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

struct Group {
  const char* name;
  bool (*write)(const std::string&, std::vector<std::string>&);
  std::vector<std::string> log;
  double seconds = 0;
  bool ok = false;
};

// Progress on stderr, one step per part finished: on a terminal one line
// redrawn in place, into a file or a pipe a plain line each.
constexpr int PartCount = 5;
std::mutex ProgressLock;
int PartsDone = 0;

void showPartDone(const char* name) {
  static const bool terminal = isatty(STDERR_FILENO) == 1;
  std::lock_guard<std::mutex> hold(ProgressLock);
  ++PartsDone;
  if (terminal)
    fprintf(stderr, "\rzept_datagen: %d of %d parts written (%-11s)%s", PartsDone, PartCount, name,
            PartsDone == PartCount ? "\n" : "");
  else
    fprintf(stderr, "zept_datagen: %3d%%, %s written\n", PartsDone * 100 / PartCount, name);
  fflush(stderr);
}

void runGroup(Group& g, const std::string& root) {
  auto start = std::chrono::steady_clock::now();
  g.ok = g.write(root, g.log);
  g.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  showPartDone(g.name);
}

const char* const Usage =
    "Usage: zept_datagen [--] OUTDIR\n"
    "Writes the demo's whole DATA tree (models, textures, pictures, height maps\n"
    "and the sound track) into OUTDIR, making it when needed. Every run writes\n"
    "the same bytes. What was written is listed on stdout, the progress goes\n"
    "to stderr.\n"
    "\n"
    "  --help  this text\n";

// A mistake in the command line: one line, status 2, and nothing written.
int usageError(const std::string& problem) {
  fprintf(stderr, "zept_datagen: %s (see zept_datagen --help)\n", problem.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> names;
  bool namesOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!namesOnly && (arg == "--help" || arg == "-h")) {
      fputs(Usage, stdout);
      return 0;
    }
    if (!namesOnly && arg == "--") namesOnly = true;
    else if (!namesOnly && arg.size() > 1 && arg[0] == '-') return usageError("unknown option " + arg);
    else names.push_back(arg);
  }
  if (names.empty()) return usageError("no OUTDIR given");
  if (names.size() > 1) return usageError("more than one OUTDIR given: '" + names[0] + "' and '" + names[1] + "'");
  if (names[0].empty()) return usageError("OUTDIR is an empty name");
  const std::string root = names[0];
  std::error_code error;
  for (const char* sub : {"glm", "egbolt", "tex", "map/2map", "map/map_t", "aud"}) {
    std::filesystem::create_directories(root + "/" + sub, error);
    if (error) {
      fprintf(stderr, "zept_datagen: cannot create %s/%s: %s\n", root.c_str(), sub, error.message().c_str());
      return 1;
    }
  }

  auto start = std::chrono::steady_clock::now();
  // The sound track (synthesis and two encoders) takes most of the time; it
  // runs beside the visual files, which share nothing with it.
  Group audio{"sound track", writeSoundTrack};
  Group visual[] = {{"models", writeModels}, {"textures", writeTextures}, {"pictures", writePictures},
                    {"terrain", writeTerrain}};
  std::thread audioThread(runGroup, std::ref(audio), std::cref(root));
  for (Group& g : visual) runGroup(g, root);
  audioThread.join();
  double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  bool ok = audio.ok;
  for (Group& g : visual) ok = ok && g.ok;
  for (Group* g : {&visual[0], &visual[1], &visual[2], &visual[3], &audio}) {
    printf("zept_datagen: %-12s %s in %.2f s\n", g->name, g->ok ? "written" : "FAILED", g->seconds);
    for (const std::string& line : g->log) printf("  %s\n", line.c_str());
  }
  printf("zept_datagen: %s in %.2f s\n", ok ? "DATA tree complete" : "errors", total);
  return ok ? 0 : 1;
}
