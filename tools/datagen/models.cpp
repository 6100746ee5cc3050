// Writes every model file of the demo: the scene models into DATA/glm, the
// sky domes into DATA/egbolt. Each model is built, its triangles are given a
// consistent winding, and one log line reports its parts and triangles.
#include "datagen.h"
#include <cstdio>

namespace {

struct ModelFile {
  const char* folder;
  std::function<Model()> build;
};

}  // namespace

bool writeModels(const std::string& root, std::vector<std::string>& log) {
  std::vector<ModelFile> files = {
      {"glm", buildStatue},
      {"glm", buildTemple},
      {"glm", buildRingStand},
      {"glm", buildGroundRing},
      {"glm", buildLightSheaf},
      {"glm", buildStoneCircle},
      {"glm", buildRainbow},
      {"glm", [] { return buildGrass(false); }},
      {"glm", [] { return buildGrass(true); }},
  };
  for (int i = 2; i <= 8; i++) files.push_back({"glm", [i] { return buildFloatingRing(i); }});
  for (int i = 1; i <= 3; i++) files.push_back({"egbolt", [i] { return buildSkyDome(i); }});

  size_t total = 0;
  for (const ModelFile& f : files) {
    Model m = f.build();
    for (Part& p : m.parts) orientByNormals(p);
    std::string path = root + "/" + f.folder + "/" + m.name + ".glm";
    if (!writeGlm(path, m)) return false;
    Vec3 lo, hi;
    bounds(m, lo, hi);
    char line[256];
    snprintf(line, sizeof line, "%-18s %2zu parts %6zu triangles  x %.1f..%.1f  y %.1f..%.1f  z %.1f..%.1f",
             (m.name + ".glm").c_str(), m.parts.size(), triangleCount(m), lo.x, hi.x, lo.y, hi.y, lo.z, hi.z);
    log.push_back(line);
    total += triangleCount(m);
  }
  log.push_back("models: " + std::to_string(total) + " triangles in " + std::to_string(files.size()) + " files");
  return true;
}
