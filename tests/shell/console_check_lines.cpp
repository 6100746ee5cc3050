// Check lines as the start-up prints them: 78 columns whatever the marker or
// the letters of the text, with both markers' closing brackets in column 78.
#include "console_capture.h"
#include "shell/shell.h"
#include "platform/gl_api.h"
#include <gtest/gtest.h>
#include <sstream>

namespace {
// The check lines of a transcript: those that end in a marker.
std::vector<std::string> checkLinesOf(const std::string& transcript) {
  std::vector<std::string> lines;
  std::istringstream in(transcript);
  for (std::string line; std::getline(in, line);) {
    const std::string columns = visibleColumns(line);
    if (columns.size() >= 4 && (columns.ends_with("[OK]") || columns.ends_with("[HIBA]"))) lines.push_back(columns);
  }
  return lines;
}
}  // namespace

TEST(CheckLines, FailureAndSuccessLinesAre78ColumnsAndCloseInOneColumn) {
  // Save the entry points the binding replaces when it reports a failure.
  const auto activeTexture = glActiveTextureARB;
  const auto texCoord1 = glMultiTexCoord1fARB;
  const auto texCoord2 = glMultiTexCoord2fARB;
  const auto texCoord1v = glMultiTexCoord1fvARB;
  const auto texCoord2v = glMultiTexCoord2fvARB;
  const auto clientTexture = glClientActiveTextureARB;
  const std::string transcript = consoleOutputOf([] {
    reportDriver("R", "V", "4.5");      // success
    reportDriver("R", "V", "1.5.0");    // failure
    reportDriver("R", "V", nullptr);    // failure with an accented text
    reportExtensions({true, true});     // two successes
    reportExtensions({false, false});   // two failures
  });
  glActiveTextureARB = activeTexture;
  glMultiTexCoord1fARB = texCoord1, glMultiTexCoord2fARB = texCoord2;
  glMultiTexCoord1fvARB = texCoord1v, glMultiTexCoord2fvARB = texCoord2v;
  glClientActiveTextureARB = clientTexture;
  multitextureAvailable = 1;

  const std::vector<std::string> lines = checkLinesOf(transcript);
  ASSERT_EQ(lines.size(), 7u) << transcript;
  int successes = 0, failures = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(line.size(), 78u);
    EXPECT_EQ(line.rfind(']'), 77u);
    EXPECT_EQ(line.substr(0, 6), "g_Int:");
    if (line.ends_with("  [OK]")) ++successes;
    if (line.ends_with("[HIBA]")) ++failures;
  }
  EXPECT_EQ(successes, 3);
  EXPECT_EQ(failures, 4);
}
