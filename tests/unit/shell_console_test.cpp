// Console pieces that every program shares: text encodings against the C
// library's own converter, column counting for check lines, the processor rule.
#include "base/encoding.h"
#include "shell/shell.h"
#include "targets/windows/processor_names.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

TEST(TextEncoding, HungarianLettersMatchTheSystemConverter) {
  const std::string letters = "áéíóöőúüű ÁÉÍÓÖŐÚÜŰ Memória Kísérlet gyorsítás felszabadítása";
  EXPECT_EQ(encodeText(letters.c_str(), TextEncoding::Latin2), toCodePage(letters, "ISO-8859-2"));
  EXPECT_EQ(encodeText(letters.c_str(), TextEncoding::Cp852), toCodePage(letters, "CP852"));
  EXPECT_EQ(encodeText(letters.c_str(), TextEncoding::Utf8), letters);
}

TEST(TextEncoding, UnmappedCharactersBecomeQuestionMarks) {
  EXPECT_EQ(encodeText("a\u20acb\u00e7", TextEncoding::Latin2), "a?b?");
  EXPECT_EQ(encodeText("\a\n plain", TextEncoding::Cp852), "\a\n plain");
}

// Found by fuzzing: "\xC0\x80" decoded to code point 0 and left the conversion
// as a NUL byte, which cut the rest of the line off at the console. Overlong
// forms and UTF-16 surrogates are not characters: each byte becomes a '?'.
TEST(TextEncoding, OverlongFormsAndSurrogatesAreNoCharacters) {
  struct Case {
    const char* text;
    const char* converted;
  } cases[] = {
      {"a\xC0\x80z", "a??z"},          // an overlong NUL
      {"\xC0\xAF.txt", "??.txt"},      // an overlong '/'
      {"\xC1\xBF", "??"},
      {"\xE0\x80\xAF", "???"},         // three bytes for an ASCII letter
      {"\xE0\x9F\xBF", "???"},         // three bytes for a two-byte code point
      {"\xED\xA0\x80x", "???x"},       // a surrogate
      {"\xC2\xA0\xE0\xA0\x80", "??"}, // the smallest of each length are characters
      {"\xC5\x91", "\xF5"},             // and the letters still convert
  };
  for (const Case& c : cases) {
    const std::string out = encodeText(c.text, TextEncoding::Latin2);
    EXPECT_EQ(out, c.converted) << c.text;
    EXPECT_EQ(out.find('\0'), std::string::npos) << c.text;
    EXPECT_EQ(size_t(textColumns(c.text)), strlen(c.converted)) << c.text;
  }
}

TEST(TextEncoding, ColumnsCountCharactersNotBytes) {
  struct Case {
    const char* text;
    int columns;
  } cases[] = {{"", 0}, {" GL_ARB_MULTITEXTURE", 20}, {" Az OpenGL verziója 4.5", 23}, {"őŐűŰ", 4}};
  for (const Case& c : cases) EXPECT_EQ(textColumns(c.text), c.columns) << c.text;
  // The missing-multitexture text fills the field exactly.
  EXPECT_EQ(textColumns(TextMultitextureMissing), 66);
}

TEST(ProcessorRule, AnyAmdMarkQualifies) {
  struct Case {
    const char* line;
    bool amd;
  } cases[] = {
      {"PROCESSOR_IDENTIFIER=x86 Family 15 Model 4 Stepping 8, AuthenticAMD", true},
      {"PROCESSOR_IDENTIFIER=AMD Athlon(tm) 64", true},
      {"athlon xp", true},
      {"ATHLON", true},
      {"an amd chip", true},
      {"PROCESSOR_IDENTIFIER=Intel64 Family 6 Model 158 Stepping 10, GenuineIntel", false},
      {"Amd", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(processorNamesAmd(c.line), c.amd) << c.line;
}
