// The driver report after the display is settled: the GPU line with the
// driver's names exactly as given, and the version check line by the rule
// on the version string (its first three characters, at least 1.9 compared
// in single precision, a missing string failing).
#include "console_capture.h"
#include "shell/shell.h"
#include <gtest/gtest.h>

namespace {
std::string reported(const char* renderer, const char* vendor, const char* version) {
  return consoleOutputOf([&] { reportDriver(renderer, vendor, version); });
}
std::string gpuLine(const std::string& vendor, const std::string& renderer) {
  return tagged("g_Int: ", "GPU: ") + Label + vendor + " " + renderer;
}
}  // namespace

TEST(DriverReport, VersionRuleGivesTheCheckLineAndMarker) {
  const std::string known = " Az OpenGL verziója ", unknown = " Ismeretlen OpenGL verzió";
  struct Case {
    const char* version;   // null: the driver gave none
    std::string text;
    bool ok;
  } cases[] = {
      {"1.9", known + "1.9", true},     // 1.9 read as a float is not below the float 1.9
      {"1.5.0", known + "1.5", false},
      {"2.", unknown, true},            // too short to show, but 2.0 passes
      {"", unknown, false},
      {nullptr, unknown, false},
      {"4.5 (Compatibility Profile) Mesa 22.3.6", known + "4.5", true},
      {"1.89999999", known + "1.8", true},  // rounds to the float 1.9
      {"1.8", known + "1.8", false},
      {"10.0", known + "10.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "(none)");
    EXPECT_EQ(reported("R", "V", c.version), gpuLine("V", "R") + checkLine("\ng_Int:", c.text, c.ok) + "\n");
  }
}

TEST(DriverReport, DriverNamesAreWrittenAsTheDriverGaveThem) {
  // Bytes the engine's own letter table does not hold, in no particular
  // encoding: a Latin-1 letter, UTF-8 signs, a stray byte.
  const char* vendor = "Gr\xe4" "fik & Co\xae";
  const char* renderer = "Render \xe2\x84\xa2 \xc3\xa9 \xff end";
  EXPECT_EQ(reported(renderer, vendor, "3.3"),
            gpuLine(vendor, renderer) + checkLine("\ng_Int:", " Az OpenGL verziója 3.3", true) + "\n");
  // Missing names leave their places empty.
  EXPECT_EQ(reported(nullptr, nullptr, "3.3"),
            gpuLine("", "") + checkLine("\ng_Int:", " Az OpenGL verziója 3.3", true) + "\n");
}
