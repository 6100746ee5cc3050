// The generator's own pixel font: 5 x 7 capitals, digits and punctuation, plus
// two rows above for the Hungarian accents (acute, diaeresis, double acute).
// Text in every picture is drawn with it; lower case is drawn as capitals.
#include "datagen.h"
#include <algorithm>
#include <cstring>

namespace {

// One capital or symbol: code is the code point after upper-casing. Each of the seven rows holds
// five characters, where '#' is lit and anything else stays blank, and row 0 is the top.
struct Glyph {
  uint32_t code;
  const char* rows[7];
};

// findGlyph scans this table in order, so if a code were listed twice the first entry would win. A
// code found neither here nor among the accented capitals draws nothing, but drawText still moves
// on by its advance.
const Glyph Glyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'*', {".....", "#.#.#", ".###.", "#####", ".###.", "#.#.#", "....."}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
    {'"', {".#.#.", ".#.#.", ".....", ".....", ".....", ".....", "....."}},
    {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}},
};

// Accented capitals: the base letter and the two accent rows above it.
struct Accented {
  // The accented capital's code point, compared with the upper-cased input, so the lower-case
  // forms reach it through toUpper.
  uint32_t code;
  // Must name a letter present in Glyphs; otherwise findGlyph returns null and the character draws
  // as blank space.
  char base;
  // Two five-column rows, drawn as rows 0 and 1 of the nine-row cell, above the base letter's
  // seven rows.
  const char* accent[2];
};
const Accented AccentedGlyphs[] = {
    {0xC1, 'A', {"...#.", "..#.."}},  {0xC9, 'E', {"...#.", "..#.."}},  {0xCD, 'I', {"...#.", "..#.."}},
    {0xD3, 'O', {"...#.", "..#.."}},  {0xDA, 'U', {"...#.", "..#.."}},  {0xD6, 'O', {".....", ".#.#."}},
    {0xDC, 'U', {".....", ".#.#."}},  {0x150, 'O', {"..#.#", ".#.#."}}, {0x170, 'U', {"..#.#", ".#.#."}},
};

// A linear search, which is enough for a table this size; nullptr means the code has no plain
// glyph.
const Glyph* findGlyph(uint32_t code) {
  for (const Glyph& g : Glyphs)
    if (g.code == code) return &g;
  return nullptr;
}

uint32_t toUpper(uint32_t c) {
  // ASCII lower case sits 32 above upper case, so 'a' (97) becomes 'A' (65).
  if (c >= 'a' && c <= 'z') return c - 32;
  // These lower-case accented letters also sit 32 above their capitals, as in 0xE1 - 32 = 0xC1,
  // which is the first entry in AccentedGlyphs.
  if (c == 0xE1 || c == 0xE9 || c == 0xED || c == 0xF3 || c == 0xF6 || c == 0xFA || c == 0xFC) return c - 32;
  // The two double-acute lower-case letters sit one above their capitals, so 0x151 becomes 0x150.
  // Digits, punctuation and unknown codes pass through unchanged.
  if (c == 0x151 || c == 0x171) return c - 1;
  return c;
}

// Decodes one-, two- and three-byte sequences without checking the continuation bytes. A four-byte
// lead, a stray continuation byte or a sequence cut short at the end is dropped one byte at a
// time, since none of those bytes matches a lead test.
std::vector<uint32_t> decodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    // Read as unsigned so that bytes of 0x80 and above compare and shift as 128..255 rather than
    // as negative chars.
    unsigned char c = s[i];
    if (c < 0x80) {
      out.push_back(c);
      i++;
    } else if ((c >> 5) == 6 && i + 1 < s.size()) {
      // Example: the bytes C3 81 give (0x03 << 6) | 0x01 = 0xC1.
      out.push_back(((c & 0x1f) << 6) | (s[i + 1] & 0x3f));
      i += 2;
    } else if ((c >> 4) == 14 && i + 2 < s.size()) {
      out.push_back(((c & 0x0f) << 12) | ((s[i + 1] & 0x3f) << 6) | (s[i + 2] & 0x3f));
      i += 3;
    } else {
      i++;
    }
  }
  return out;
}

// Advances are counted in font columns: five lit columns plus one gap for a glyph, and four blank
// columns for a space.
float advanceOf(uint32_t code) { return code == ' ' ? 4.0f : 6.0f; }

// One font pixel: a square, grown by a quarter pixel so that neighbouring
// font pixels join into solid strokes.
void drawCell(Image& img, float x, float y, float w, float h, Rgba colour, bool additive) {
  // For example, x = 2 and w = 1 give x0 = 1.75 and x1 = 3.25. Pixel 1 is then covered 0.25, pixel
  // 2 fully and pixel 3 0.25.
  float x0 = x - 0.25f, y0 = y - 0.25f, x1 = x + w + 0.25f, y1 = y + h + 0.25f;
  for (int py = std::max(0, int(y0)); py <= std::min(img.height - 1, int(y1)); py++)
    for (int px = std::max(0, int(x0)); px <= std::min(img.width - 1, int(x1)); px++) {
      // The overlap along x times the overlap along y, each clamped to 0..1 so that pixels beyond
      // the rectangle get 0.
      float cover = clampf(std::min(float(px + 1), x1) - std::max(float(px), x0), 0, 1) *
                    clampf(std::min(float(py + 1), y1) - std::max(float(py), y0), 0, 1);
      if (cover <= 0) continue;
      Rgba& d = pixel(img, px, py);
      // Additive mode leaves values unclamped, so overlapping strokes can exceed 1; alpha keeps
      // the larger of the two.
      if (additive) {
        d = {d.r + colour.r * cover, d.g + colour.g * cover, d.b + colour.b * cover, std::max(d.a, colour.a * cover)};
      } else {
        // Ordinary blending mixes toward the colour by coverage times the colour's alpha, and
        // alpha accumulates as in over-compositing.
        float k = cover * colour.a;
        d = {mixf(d.r, colour.r, k), mixf(d.g, colour.g, k), mixf(d.b, colour.b, k), d.a + (1 - d.a) * k};
      }
    }
}

}  // namespace

// The advances are summed and one trailing gap column is dropped, so the result is the inked
// width. For example, "AB" with cell 2 and aspect 1 gives 2 × 6 × 2 − 2 = 22, that is two ten-wide
// glyphs and a two-wide gap. Empty text gives 0.
float textWidth(const std::string& text, float cell, float aspect) {
  float w = 0;
  for (uint32_t c : decodeUtf8(text)) w += advanceOf(toUpper(c)) * cell * aspect;
  return w > 0 ? w - cell * aspect : 0;
}

// y is the top of the accent rows, so the capitals start two cells lower. The return value is the
// summed advance including the last gap, which is one column more than textWidth.
float drawText(Image& img, float x, float y, float cell, const std::string& text, Rgba colour, bool additive,
               float aspect) {
  float start = x;
  // Aspect stretches the columns only; the row height stays one cell.
  float cw = cell * aspect;
  for (uint32_t raw : decodeUtf8(text)) {
    uint32_t code = toUpper(raw);
    const Glyph* g = findGlyph(code);
    const char* const* accent = nullptr;
    // Checked after the plain lookup so that an accented code swaps in its base letter. The loop
    // does not stop, so if codes were duplicated the last matching entry would win.
    for (const Accented& a : AccentedGlyphs)
      if (a.code == code) {
        g = findGlyph(uint32_t(a.base));
        accent = a.accent;
      }
    if (g) {
      // Rows 0 and 1 are the accent and rows 2 to 8 are the glyph's rows 0 to 6.
      for (int row = 0; row < 9; row++) {
        // Without an accent the first two rows are null and are skipped, leaving them empty.
        const char* bits = row < 2 ? (accent ? accent[row] : nullptr) : g->rows[row - 2];
        if (!bits) continue;
        for (int col = 0; col < 5; col++)
          if (bits[col] == '#') drawCell(img, x + col * cw, y + row * cell, cw, cell, colour, additive);
      }
    }
    // The advance is taken from the upper-cased code, matching textWidth.
    x += advanceOf(code) * cw;
  }
  return x - start;
}
