// Which folder of src/ may include which: the layers run one way. The seam
// headers of src/platform/ are the bottom and hold nothing else, base/
// (console, screen size, capability flags, text encoding) sits on them, then
// the assets and the music, the renderer, the demo and the shell; each
// target's side (src/targets/) is the top of its own program. A folder that is
// not in the table fails the test, so a new one gets its place on purpose.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct Layer {
  const char* folder;
  std::vector<std::string> mayInclude;   // besides the folder itself
};
const Layer Layers[] = {
    {"platform", {}},
    {"base", {"platform"}},
    {"audio", {"platform", "base"}},
    {"assets", {"platform", "base"}},
    {"render", {"platform", "base", "assets"}},
    {"demo", {"platform", "base", "assets", "audio", "render"}},
    {"shell", {"platform", "base", "assets", "audio", "render", "demo"}},
    // The targets' sides: each the top of its program. The recorder links the
    // Linux side's own pieces (linux_*.cpp) and drives the demo (scene times,
    // chapters, stage pictures).
    {"targets/glut", {"platform"}},
    {"targets/linux", {"platform", "base"}},
    {"targets/windows", {"platform", "base"}},
    // The context without a display, on the seam's OpenGL alone: the
    // recorder's, and the tests' and the tools' (which are not in src/).
    {"targets/headless", {"platform"}},
    {"targets/record", {"platform", "base", "assets", "render", "demo", "shell", "targets/linux", "targets/headless"}},
    // The browser's side: it picks the frame of a still as the recorder does.
    {"targets/web", {"platform", "base", "targets/record"}},
};

const fs::path Source = (fs::path(__FILE__).parent_path() / "../../src").lexically_normal();

// The folder a path inside src/ belongs to: its directory, or for the seam
// headers directly in platform/, "platform".
std::string folderOf(const std::string& relativePath) {
  const size_t slash = relativePath.rfind('/');
  return slash == std::string::npos ? "" : relativePath.substr(0, slash);
}

struct Include {
  std::string from, to, where;
};
std::vector<Include> includesOfSource() {
  const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<Include> found;
  for (auto it = fs::recursive_directory_iterator(Source); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file()) continue;
    const std::string file = fs::relative(it->path(), Source).generic_string();
    std::ifstream in(it->path());
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const std::string target = match[1];
      // Headers beside the file ("console_capture.h") stay in its folder.
      const std::string to = target.find('/') == std::string::npos ? folderOf(file) : folderOf(target);
      found.push_back({folderOf(file), to, file + ":" + std::to_string(number) + ": " + line});
    }
  }
  return found;
}

const Layer* layerOf(const std::string& folder) {
  for (const Layer& layer : Layers)
    if (folder == layer.folder) return &layer;
  return nullptr;
}

// Folders that can reach themselves again through the edges given.
std::vector<std::string> foldersOnLoops(const std::map<std::string, std::set<std::string>>& edges) {
  std::vector<std::string> onLoops;
  for (const auto& [start, _] : edges) {
    std::set<std::string> seen;
    std::vector<std::string> todo(edges.at(start).begin(), edges.at(start).end());
    while (!todo.empty()) {
      const std::string folder = todo.back();
      todo.pop_back();
      if (folder == start) {
        onLoops.push_back(start);
        break;
      }
      if (!seen.insert(folder).second || !edges.count(folder)) continue;
      todo.insert(todo.end(), edges.at(folder).begin(), edges.at(folder).end());
    }
  }
  return onLoops;
}
}  // namespace

TEST(FolderLayers, TheTableItselfHasNoLoop) {
  std::map<std::string, std::set<std::string>> allowed;
  for (const Layer& layer : Layers) {
    allowed[layer.folder];
    for (const std::string& below : layer.mayInclude) {
      EXPECT_NE(layerOf(below), nullptr) << layer.folder << " names " << below << ", which the table lacks";
      allowed[layer.folder].insert(below);
    }
  }
  EXPECT_EQ(foldersOnLoops(allowed), std::vector<std::string>{});
}

TEST(FolderLayers, EveryIncludeGoesWhereTheTableAllows) {
  const std::vector<Include> includes = includesOfSource();
  EXPECT_GT(includes.size(), 50u);
  std::vector<std::string> offending, unknown;
  std::map<std::string, std::set<std::string>> edges;
  for (const Include& include : includes) {
    if (include.from == include.to) continue;
    edges[include.from].insert(include.to);
    const Layer* layer = layerOf(include.from);
    if (!layer) {
      unknown.push_back(include.where);
      continue;
    }
    bool allowed = false;
    for (const std::string& below : layer->mayInclude) allowed |= below == include.to;
    if (!allowed) offending.push_back(include.where);
  }
  EXPECT_EQ(unknown, std::vector<std::string>{}) << "files in a folder the table does not place";
  EXPECT_EQ(offending, std::vector<std::string>{});
  // What the code does, not only what the table allows: no folder reaches
  // itself again through its includes.
  EXPECT_EQ(foldersOnLoops(edges), std::vector<std::string>{});
}

// The check itself: a made-up loop is found, a one-way chain is not.
TEST(FolderLayers, TheLoopCheckFindsALoop) {
  EXPECT_EQ(foldersOnLoops({{"render", {"demo"}}, {"demo", {"render", "base"}}, {"base", {}}}),
            (std::vector<std::string>{"demo", "render"}));
  EXPECT_EQ(foldersOnLoops({{"shell", {"demo"}}, {"demo", {"render"}}, {"render", {"base"}}}),
            std::vector<std::string>{});
}

// src/platform/ is the seam alone: its headers and nothing else, so a reader
// finds every target's own code under src/targets/.
TEST(FolderLayers, ThePlatformFolderHoldsOnlyTheSeamHeaders) {
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(Source / "platform"))
    if (!entry.is_regular_file() || entry.path().extension() != ".h") others.push_back(entry.path().filename().string());
  EXPECT_EQ(others, std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(Source / "platform" / "platform.h"));
}
