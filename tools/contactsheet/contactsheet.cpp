// zept_contactsheet [--recorder FILE] [--tiles FILE] DATA OUT: one labelled
// picture of a DATA tree for a person to judge the data set. At the top a
// dozen moments of the show as zept_record draws them; then every model the
// loading script and the world load, each drawn alone by the engine's frame;
// then every picture as the engine's image reader decodes it. OUT is a PNG
// file, or a binary PPM when its name ends in ".ppm".
#include "sheet.h"
#include <png.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Printed to standard output for --help or -h (exit 0), and to standard error after an unknown
// option or a wrong count of names (exit 2).
const char* const Usage =
    "usage: zept_contactsheet [--recorder FILE] [--tiles FILE] DATA_DIR OUT.png|OUT.ppm\n"
    "  --recorder FILE  the zept_record that draws the moments of the show\n"
    "                   (default: the one built beside this tool)\n"
    "  --tiles FILE     also write where each tile lies: kind x y width height label\n";

// The whole sheet as 8-bit RGB, three bytes a pixel, row after row; main sums the section heights
// before it sizes rgb.
struct Sheet {
  int width, height;
  std::vector<uint8_t> rgb;
};

// Where the tiles of one kind go: so many a row, each under a label line.
struct Section {
  const char* kind;
  int columns, tileWidth, tileHeight;
  std::vector<Tile> tiles;
  // Rounds up: 7 tiles in 3 columns make (7 + 2) / 3 = 3 rows, and an empty section makes 0 rows
  // and takes no height.
  int rows() const { return (int(tiles.size()) + columns - 1) / columns; }
};
// A tile is pasted LabelBand pixels below its row's top, under its label. A row is tileHeight +
// RowGap high, so 4 pixels stay free under each tile.
constexpr int LabelBand = 16, RowGap = 20;

// Returns 15 characters of '0' and '1', five rows of three, for a letter after upper-casing, or
// nullptr for any character not in the table.
const char* glyph(char c) {
  // 3 x 5 digits and capitals, row-major bits.
  static const struct {
    char c;
    const char* bits;
  } font[] = {{'A', "010101111101101"}, {'B', "110101110101110"}, {'C', "011100100100011"}, {'D', "110101101101110"},
              {'E', "111100110100111"}, {'F', "111100110100100"}, {'G', "011100101101011"}, {'H', "101101111101101"},
              {'I', "111010010010111"}, {'J', "001001001101010"}, {'K', "101101110101101"}, {'L', "100100100100111"},
              {'M', "101111111101101"}, {'N', "110101101101101"}, {'O', "010101101101010"}, {'P', "110101110100100"},
              {'Q', "010101101110011"}, {'R', "110101110101101"}, {'S', "011100010001110"}, {'T', "111010010010010"},
              {'U', "101101101101111"}, {'V', "101101101101010"}, {'W', "101101111111101"}, {'X', "101101010101101"},
              {'Y', "101101010010010"}, {'Z', "111001010100111"}, {'0', "111101101101111"}, {'1', "010110010010111"},
              {'2', "110001010100111"}, {'3', "110001010001110"}, {'4', "101101111001001"}, {'5', "111100110001110"},
              {'6', "011100111101111"}, {'7', "111001010010010"}, {'8', "111101111101111"}, {'9', "111101111001110"},
              {'.', "000000000000010"}, {'_', "000000000000111"}, {'-', "000000111000000"}, {'(', "001010010010001"},
              {')', "100010010010100"}, {',', "000000000010100"}, {':', "000010000010000"},
              {'/', "001001010100100"}};
  // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
  c = char(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& g : font)
    if (g.c == c) return g.bits;
  return nullptr;
}

// Draws each lit bit as an s by s square, so a character is 8 pixels wide with a 2-pixel gap. A
// character without a glyph is skipped but still takes its 8 pixels. For example, bit (row 1,
// column 2) of the third character starts at x + 16 + 4, y + 2.
void label(Sheet& sheet, int x, int y, const std::string& text) {
  const int s = 2;
  for (size_t i = 0; i < text.size(); i++) {
    const char* bits = glyph(text[i]);
    if (!bits) continue;
    for (int r = 0; r < 5; r++)
      for (int c = 0; c < 3; c++)
        if (bits[r * 3 + c] == '1')
          for (int dy = 0; dy < s; dy++)
            for (int dx = 0; dx < s; dx++) {
              int px = x + int(i) * 4 * s + c * s + dx, py = y + r * s + dy;
              // Pixels outside the sheet are dropped, so a long label is cut off at the sheet's
              // edge.
              if (px >= 0 && py >= 0 && px < sheet.width && py < sheet.height) {
                uint8_t* p = &sheet.rgb[(size_t(py) * size_t(sheet.width) + size_t(px)) * 3];
                p[0] = 255;
                p[1] = 240;
                p[2] = 120;
              }
            }
  }
}

// Copies row by row and clips only at the right and bottom edges; x0 and y0 must not be negative.
void paste(Sheet& sheet, const Tile& tile, int x0, int y0) {
  for (int y = 0; y < tile.height && y0 + y < sheet.height; y++) {
    const int w = std::min(tile.width, sheet.width - x0);
    if (w <= 0) return;
    std::copy_n(&tile.rgb[size_t(y) * size_t(tile.width) * 3], size_t(w) * 3,
                &sheet.rgb[(size_t(y0 + y) * size_t(sheet.width) + size_t(x0)) * 3]);
  }
}

bool endsWith(const std::string& text, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Writes a binary P6 header, then the raw bytes. The result is false if the open fails, the write
// is short, or the close fails.
bool writePpm(const std::string& path, const Sheet& sheet) {
  FILE* out = fopen(path.c_str(), "wb");
  if (!out) return false;
  fprintf(out, "P6\n%d %d\n255\n", sheet.width, sheet.height);
  const bool written = fwrite(sheet.rgb.data(), 1, sheet.rgb.size(), out) == sheet.rgb.size();
  return fclose(out) == 0 && written;
}
}  // namespace

bool readPng(const std::string& path, Tile& tile) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format is set between begin and finish, so libpng delivers 8-bit RGB whatever the file
  // holds.
  image.format = PNG_FORMAT_RGB;
  tile.width = int(image.width);
  tile.height = int(image.height);
  // A stride of 0 below means rows packed at width * 3 bytes, as the buffer is sized.
  tile.rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, tile.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

// rgb must hold width * height * 3 bytes, packed without row padding (stride 0).
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

int main(int argc, char** argv) {
  std::string recorder = ZEPT_RECORDER, tilesPath;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      fputs(Usage, stdout);
      return 0;
    }
    // A value is taken only if another argument follows. A trailing "--tiles" therefore falls to
    // the next branch and is reported as an unknown option.
    if ((arg == "--recorder" || arg == "--tiles") && i + 1 < argc) {
      (arg == "--recorder" ? recorder : tilesPath) = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      fprintf(stderr, "zept_contactsheet: unknown option %s\n%s", arg.c_str(), Usage);
      return 2;
    } else {
      names.push_back(arg);
    }
  }
  if (names.size() != 2) {
    fputs(Usage, stderr);
    return 2;
  }
  std::error_code error;
  // canonical fails on a missing path, so that case also reaches the "not a folder" message.
  const fs::path data = fs::canonical(names[0], error);
  if (error || !fs::is_directory(data)) {
    fprintf(stderr, "zept_contactsheet: %s is not a folder\n", names[0].c_str());
    return 2;
  }
  // These paths are made absolute before the working directory moves into the scratch folder, so
  // relative names still mean the caller's folder.
  const std::string output = fs::absolute(names[1]).string();
  recorder = fs::absolute(recorder).string();
  tilesPath = tilesPath.empty() ? tilesPath : fs::absolute(tilesPath).string();

  // The engine and the recorder read "../DATA/": both work in a scratch
  // folder that holds the tree (a link to it) beside their own bin/.
  char pattern[] = "/tmp/zept_sheet.XXXXXX";
  // mkdtemp fills in the X's of pattern in place, which is why pattern is a writable array.
  if (!mkdtemp(pattern)) {
    perror("zept_contactsheet: scratch folder");
    return 1;
  }
  const fs::path scratch = pattern;
  const fs::path previous = fs::current_path();
  std::error_code linked, made, moved, logFolder;
  fs::create_directory_symlink(data, scratch / "DATA", linked);
  fs::create_directories(scratch / "bin", made);
  fs::create_directories(scratch / "INFO", logFolder);   // for the recorder's log file; it goes on without
  fs::current_path(scratch / "bin", moved);
  // On this early return the scratch folder stays on disk.
  if (linked || made || moved) {
    fprintf(stderr, "zept_contactsheet: cannot prepare %s\n", scratch.c_str());
    return 1;
  }

  bool complete = true;
  // Each section fills the 1920-pixel sheet width exactly: 3 × 640, 6 × 320 and 8 × 240.
  Section scenes{"scene", 3, 640, 480, {}}, models{"model", 6, 320, 240, {}}, pictures{"picture", 8, 240, 180, {}};
  std::string problem;
  if (!sceneTiles(recorder, scratch.string(), scenes.tileWidth, scenes.tileHeight, scenes.tiles, problem)) {
    fprintf(stderr, "zept_contactsheet: no moments of the show: %s\n", problem.c_str());
    complete = false;
  }
  // Both models and pictures need the engine, so neither is drawn without it.
  if (openEngine()) {
    models.tiles = modelTiles(models.tileWidth, models.tileHeight);
    pictures.tiles = pictureTiles((scratch / "DATA").string(), pictures.tileWidth, pictures.tileHeight);
  } else {
    fprintf(stderr, "zept_contactsheet: no headless OpenGL context: no models or pictures\n");
    complete = false;
  }

  // For example, 12 scenes make 4 rows of 480 + 20, which is 2000 pixels of height.
  Sheet sheet{1920, 0, {}};
  for (const Section* s : {&scenes, &models, &pictures}) sheet.height += s->rows() * (s->tileHeight + RowGap);
  sheet.rgb.assign(size_t(sheet.width) * size_t(sheet.height) * 3, 20);
  // If the listing cannot be opened, the run goes on without a listing and reports nothing.
  FILE* listing = tilesPath.empty() ? nullptr : fopen(tilesPath.c_str(), "w");
  int top = 0;
  for (const Section* s : {&scenes, &models, &pictures}) {
    for (size_t i = 0; i < s->tiles.size(); ++i) {
      const Tile& tile = s->tiles[i];
      // For example, model tile 7 lies in column 1 and row 1: x = 320, y = top + 260.
      const int x = int(i % size_t(s->columns)) * s->tileWidth;
      const int y = top + int(i / size_t(s->columns)) * (s->tileHeight + RowGap);
      paste(sheet, tile, x, y + LabelBand);
      label(sheet, x + 4, y + 2, tile.label);
      if (listing)
        fprintf(listing, "%s %d %d %d %d %s\n", s->kind, x, y + LabelBand, tile.width, tile.height, tile.label.c_str());
    }
    top += s->rows() * (s->tileHeight + RowGap);
  }
  if (listing) fclose(listing);

  // The working directory is restored before the scratch folder is removed.
  fs::current_path(previous, error);
  if (complete)
    fs::remove_all(scratch, error);   // the link goes, not the tree it names
  else
    fprintf(stderr, "zept_contactsheet: the scratch folder %s is kept\n", scratch.c_str());
  // The ".ppm" test is case-sensitive; every other name is written as PNG.
  if (!(endsWith(output, ".ppm") ? writePpm(output, sheet) : writePng(output, sheet.width, sheet.height, sheet.rgb))) {
    fprintf(stderr, "zept_contactsheet: cannot write %s\n", output.c_str());
    return 1;
  }
  printf("zept_contactsheet: %zu moments, %zu models, %zu pictures -> %s\n", scenes.tiles.size(),
         models.tiles.size(), pictures.tiles.size(), output.c_str());
  // A sheet that was written but lacks a section still exits with 1.
  return complete ? 0 : 1;
}
