// The platform layer of the four programs stands below the engine: its files
// include their own headers and the shell's console, nothing of the demo, the
// renderer, the assets or the music; the recorder's side included. One file
// is a tool, not a side: the recorder's stage pictures (--stages) tell the
// glow layers by the renderer's texture table.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(PlatformSeam, IncludesNothingAboveItButTheConsole) {
  const fs::path platform = (fs::path(__FILE__).parent_path() / "../../src/platform").lexically_normal();
  ASSERT_TRUE(fs::is_directory(platform)) << platform;
  const std::regex include(R"(^\s*#\s*include\s*"([^"/]+)/)");
  std::vector<std::string> offending;
  int files = 0;
  for (auto it = fs::recursive_directory_iterator(platform); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file()) continue;
    ++files;
    std::ifstream in(it->path());
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const std::string folder = match[1];
      const bool stageTool = it->path().filename() == "record_stages.cpp" && folder == "assets";
      if (folder != "platform" && folder != "shell" && !stageTool)
        offending.push_back(fs::relative(it->path(), platform).string() + ":" + std::to_string(number) + ": " + line);
    }
  }
  EXPECT_GT(files, 5);
  EXPECT_EQ(offending, std::vector<std::string>{});
}
