// zept_datagen OUTDIR: writes the demo's whole DATA tree (models, textures,
// pictures, height maps and the sound track) into OUTDIR. The output depends on
// nothing but this program, so every run writes the same bytes.
#include "datagen.h"
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

struct Group {
  const char* name;
  bool (*write)(const std::string&, std::vector<std::string>&);
  std::vector<std::string> log;
  double seconds = 0;
  bool ok = false;
};

void runGroup(Group& g, const std::string& root) {
  auto start = std::chrono::steady_clock::now();
  g.ok = g.write(root, g.log);
  g.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: zept_datagen OUTDIR\n");
    return 2;
  }
  const std::string root = argv[1];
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
