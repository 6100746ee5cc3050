// The model reader on each target's C library (glibc here, the Windows C
// library in the Windows build of these tests): its numbers against atof, and
// the file's reading as text.
//
// Numbers: the reader takes a faster path for plain decimals, and it must
// agree with atof to the last bit. Each spelling is read as the reader reads
// it (double, then rounded to float), so the cases that tell parsers apart are
// those whose double lands next to a point halfway between two floats.
#include <gtest/gtest.h>
#include "assets_fixtures.h"
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace assets_test;

namespace {
constexpr int Slot = 101;

std::string format(const char* pattern, int precision, double value) {
  char text[128];
  snprintf(text, sizeof text, pattern, precision, value);
  return text;
}

std::string formatLong(const char* pattern, int precision, long double value) {
  char text[128];
  snprintf(text, sizeof text, pattern, precision, value);
  return text;
}

// Fields as files and hand edits spell them; every kind the fast path takes.
std::vector<std::string> generatedFields() {
  std::mt19937_64 random(22);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<std::string> fields;
  for (int i = 0; i < 1500; ++i) {
    // Exporters: fixed notation, a few decimals, modest magnitudes.
    fields.push_back(format("%.*f", int(random() % 10), unit(random) * std::pow(10.0, double(random() % 6))));
    // Shortest-ish and longest round-trip spellings over a wide range.
    const double wide = unit(random) * std::pow(10.0, double(int(random() % 80) - 40));
    fields.push_back(format("%.*g", 1 + int(random() % 17), wide));
    // More digits than a double holds: the last ones still decide the rounding.
    fields.push_back(format("%.*e", 17 + int(random() % 10), wide));
    // Halfway between two floats (a double), and a hair either side of it,
    // far closer than the next double: read correctly, all three are that
    // double, whose float is the even one of the two; a reader off by a bit
    // (or one that reads a float directly) lands on the other.
    float f = float(unit(random) * std::pow(2.0, double(int(random() % 60) - 30)));
    if (f == 0) f = 1;
    const long double mid = ((long double)f + (long double)std::nextafter(f, 2 * f)) / 2;
    const long double hair = mid * 1e-18L;  // a few steps of long double, 1/100 of a double's
    for (long double value : {mid, mid + hair, mid - hair}) fields.push_back(formatLong("%.*Le", 30, value));
  }
  // Spellings the fast path takes around its edges.
  for (const char* edge : {"0", "-0", "0.0", "-.0", "00012.5000", ".000000000000000000000000001", "1.e2", "9.e-1",
                           "1.17549435e-38", "1.17549421e-38", "1.4e-45", "7e-46", "3.40282347e+38",
                           "3.40282357e+38", "3.4028236e38", "179769313486231570000e288", "2.2250738585072011e-308",
                           "4.9406564584124654e-324", "2.4703282292062328e-324", "2.4703282292062327e-324"})
    fields.push_back(edge);
  return fields;
}

struct AssetsModelCLibrary : testing::Test {
  DataSandbox sandbox{"assets_c_library"};
  void TearDown() override { releasePool(); }
};
}  // namespace

TEST_F(AssetsModelCLibrary, GeneratedSpellingsReadAsAtofReadsThem) {
  const std::vector<std::string> fields = generatedFields();
  // Three fields a line, each first, second and third on some line, with the
  // spacing files have; lines stay short of the length that is not split.
  std::vector<std::string> lines;
  for (size_t i = 0; i < fields.size(); i += 3) {
    std::string line;
    for (size_t k = i; k < i + 3; ++k) {
      const std::string& field = k < fields.size() ? fields[k] : fields[0];
      ASSERT_LT(field.size(), 40u) << field;
      line += (k % 2 ? " " : "") + field + (k < i + 2 ? "," : "");
    }
    lines.push_back(line);
  }
  while (lines.size() % 3) lines.push_back("0, 0, 0");
  resetStore(uint32_t(lines.size()) + 8, {Slot});
  writeFile(sandbox.data("glm/numbers.glm"), glmBlock("coords", lines));
  loadModel("../DATA/glm/numbers.glm", Slot);
  ASSERT_EQ(TrianglePool.count, lines.size() / 3);

  int mismatches = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t line = i / 3;
    const float got = vertexOf(line / 3, int(line % 3))[5 + int(i % 3)];
    const double atofValue = atof(fields[i].c_str());
    const float want = atofValue > FLT_MAX ? HUGE_VALF : atofValue < -FLT_MAX ? -HUGE_VALF : float(atofValue);
    if (memcmp(&got, &want, sizeof got) != 0 && ++mismatches <= 10)
      ADD_FAILURE() << '"' << fields[i] << "\": read " << format("%.*g", 9, got) << ", atof gives "
                    << format("%.*g", 9, want) << " (double " << format("%.*g", 17, atofValue) << ")";
  }
  EXPECT_EQ(mismatches, 0) << "of " << fields.size() << " fields";
}

// Model files are opened as text. On Windows that is the C library's text
// mode: CR LF becomes LF, and a Ctrl-Z byte ends the file; on Linux the reader
// sees every byte, the CRs included. Two blocks with a Ctrl-Z between them:
// the Windows programs read one, the Linux programs both.
TEST_F(AssetsModelCLibrary, TextModeReadingOfEachTarget) {
  resetStore(100, {Slot});
  std::string text = glmBlock("coords", valueLines(3)) + "\x1a" + glmBlock("coords", valueLines(3, 50));
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  writeFile(sandbox.data("glm/crlf.glm"), crlf);
  loadModel("../DATA/glm/crlf.glm", Slot);
#if defined(_WIN32)
  const uint32_t blocks = 1;
#else
  const uint32_t blocks = 2;
#endif
  EXPECT_EQ(TrianglePool.count, blocks);
  EXPECT_EQ(ModelStore.slots[Slot].partCount, int(blocks));
  // The values are the same either way: a CR ends the last field like a line feed.
  const float* v = vertexOf(0, 2);
  EXPECT_EQ(std::vector<float>(v + 5, v + 8), (std::vector<float>{7, 8, 9}));
}
