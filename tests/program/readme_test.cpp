// The README's promises about files: the stills at its top are small JPEG
// files that its command makes again from the demo as it is now, and the
// runtime layout it tells a user to copy is what the build stages.
#include "record_support.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {
std::string readme() { return readFile(sourceDir() + "/README.md"); }

// The images the README shows before its first section.
std::vector<std::string> stillsAtTheTop() {
  const std::string text = readme();
  const std::string top = text.substr(0, text.find("\n## "));
  std::vector<std::string> paths;
  const std::regex image(R"(!\[[^\]]*\]\(([^)]+)\))");
  for (auto it = std::sregex_iterator(top.begin(), top.end(), image); it != std::sregex_iterator(); ++it)
    paths.push_back((*it)[1]);
  return paths;
}
}  // namespace

TEST(Readme, StillsAtTheTopAreSmallAndTheirCommandMakesThemAgain) {
  const std::vector<std::string> stills = stillsAtTheTop();
  ASSERT_GE(stills.size(), 3u) << "the README shows a few stills before its first section";
  EXPECT_NE(readme().find("bash scripts/stills.sh"), std::string::npos) << "the command that makes them again";

  const std::string fresh = makeTempDir("readme_stills");
  RunOptions options;
  options.argv = {"/bin/bash", sourceDir() + "/scripts/stills.sh", "--stage", stageDir(), "--out", fresh};
  options.workingDirectory = fresh;
  options.timeoutSeconds = 900;
  RunResult r = runAndWait(options);
  ASSERT_TRUE(r.exited) << describeRun(r);
  ASSERT_EQ(r.status, 0) << r.err;

  for (const std::string& still : stills) {
    SCOPED_TRACE(still);
    const std::string committed = sourceDir() + "/" + still;
    ASSERT_TRUE(fs::exists(committed));
    EXPECT_EQ(fs::path(still).extension(), ".jpg");
    const auto bytes = fs::file_size(committed);
    EXPECT_LT(bytes, 80u * 1024) << "a still is committed small";
    const Picture old = loadPicture(committed);
    EXPECT_EQ(old.width, 640);
    EXPECT_EQ(old.height, 480);
    // Not an empty or black frame.
    EXPECT_GT(meanLevel(old, Whole), 20);
    // The command makes the same picture again from today's demo.
    const std::string remade = fresh + "/" + fs::path(still).filename().string();
    ASSERT_TRUE(fs::exists(remade)) << "the command does not make " << still;
    const Picture now = loadPicture(remade);
    ASSERT_EQ(now.width, old.width);
    EXPECT_GT(correlation(old, now, Whole), 0.97) << "the committed still is no longer what the demo shows";
  }
  // And nothing the README does not show.
  size_t made = 0;
  for (const auto& entry : fs::directory_iterator(fresh)) made += entry.path().extension() == ".jpg";
  EXPECT_EQ(made, stills.size());
  if (!HasFailure()) fs::remove_all(fresh);
}

// The layout block lists one path a line ("bin/zept_linux   what it is"); each
// must be there in the stage the build makes, and the programs a user starts
// and the player front end must be among them.
TEST(Readme, RuntimeLayoutIsWhatTheBuildStages) {
  const std::string text = readme();
  const size_t section = text.find("## Runtime layout");
  ASSERT_NE(section, std::string::npos);
  std::istringstream in(text.substr(section));
  std::vector<std::string> paths;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind("## ", 0) != 0) {
    // The block's entries stand below the folder's name, each a path inside it.
    if (line.rfind("      ", 0) != 0) continue;
    std::istringstream words(line);
    std::string path;
    words >> path;
    if (path.rfind("bin/", 0) == 0 || path.rfind("DATA/", 0) == 0 || path.rfind("INFO/", 0) == 0) paths.push_back(path);
  }
  for (const char* needed : {"bin/zept_linux", "bin/zept_dual", "bin/zept_win.exe", "bin/zept_3dnow.exe", "bin/xmms",
                             "DATA/", "INFO/"})
    EXPECT_NE(std::find(paths.begin(), paths.end(), needed), paths.end()) << needed << " is not in the layout";
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const fs::path staged = stageDir() + "/" + path;
    EXPECT_TRUE(fs::exists(staged)) << "the build does not stage it";
    if (path.back() == '/') EXPECT_TRUE(fs::is_directory(staged));
    else EXPECT_TRUE(fs::is_regular_file(staged));
  }
}
