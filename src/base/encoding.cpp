#include "base/encoding.h"
#include <cstdint>

namespace {
// Hungarian letters: code point, ISO-8859-2 byte, code page 852 byte.
struct Letter {
  uint16_t codePoint;
  unsigned char latin2;
  unsigned char cp852;
};
constexpr Letter Letters[] = {
    {0x00E1, 0xE1, 0xA0}, {0x00E9, 0xE9, 0x82}, {0x00ED, 0xED, 0xA1}, {0x00F3, 0xF3, 0xA2},
    {0x00F6, 0xF6, 0x94}, {0x0151, 0xF5, 0x8B}, {0x00FA, 0xFA, 0xA3}, {0x00FC, 0xFC, 0x81},
    {0x0171, 0xFB, 0xFB}, {0x00C1, 0xC1, 0xB5}, {0x00C9, 0xC9, 0x90}, {0x00CD, 0xCD, 0xD6},
    {0x00D3, 0xD3, 0xE0}, {0x00D6, 0xD6, 0x99}, {0x0150, 0xD5, 0x8A}, {0x00DA, 0xDA, 0xE9},
    {0x00DC, 0xDC, 0x9A}, {0x0170, 0xDB, 0xEB},
};

// Decodes one UTF-8 sequence at s; returns its length (at least 1). A byte
// that starts no valid sequence is one unknown character. Overlong forms (an
// ASCII letter, even NUL, spelt in two or three bytes) and UTF-16 surrogates
// are no characters: taken as one, "\xC0\x80" would end the text early.
int decode(const unsigned char* s, uint32_t* codePoint) {
  if (s[0] < 0x80) {
    *codePoint = s[0];
    return 1;
  }
  *codePoint = 0xFFFD;
  if ((s[0] & 0xE0) == 0xC0 && (s[1] & 0xC0) == 0x80) {
    const uint32_t cp = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
    if (cp < 0x80) return 1;
    *codePoint = cp;
    return 2;
  }
  if ((s[0] & 0xF0) == 0xE0 && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80) {
    const uint32_t cp = ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 1;
    *codePoint = cp;
    return 3;
  }
  return 1;
}
}  // namespace

std::string encodeText(const char* utf8, TextEncoding target) {
  if (target == TextEncoding::Utf8) return utf8;
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s) {
    uint32_t cp;
    s += decode(s, &cp);
    if (cp < 0x80) {
      out.push_back(char(cp));
      continue;
    }
    char mapped = '?';
    for (const Letter& letter : Letters)
      if (letter.codePoint == cp) mapped = char(target == TextEncoding::Latin2 ? letter.latin2 : letter.cp852);
    out.push_back(mapped);
  }
  return out;
}

int textColumns(const char* utf8) {
  int columns = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s) {
    uint32_t cp;
    s += decode(s, &cp);
    ++columns;
  }
  return columns;
}
