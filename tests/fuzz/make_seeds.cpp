// Seed corpora for the fuzz targets: small files made from a generated DATA
// tree (models with every block cut to a few vertices, pictures and maps cut to
// a corner, decoded with the engine's own reader) and from the unit tests'
// fixture builders. Usage: zept_fuzz_seeds DATA_DIR OUT_DIR; writes
// OUT_DIR/<target>/<name> for every target.
#include "assets_fixtures.h"
#include "assets/assets.h"
#include "shell/shell.h"
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace assets_test;
using Bytes = std::vector<uint8_t>;

namespace {
// Set by main before any seeder runs; every seed and the terrain seeds' temporary copy go under
// it.
fs::path outRoot;
int seedsWritten = 0;

// Creates the target's folder on every call, which does nothing once it exists, and writes the
// bytes as they are; a second seed with the same target and name replaces the first.
void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(outRoot / target);
  std::ofstream out(outRoot / target / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ++seedsWritten;
}
void seed(const std::string& target, const std::string& name, const std::string& text) {
  seed(target, name, Bytes(text.begin(), text.end()));
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A missing folder gives an empty list rather than an error. The search is recursive, and the
// extension must match exactly, so ".TGA" is not ".tga". Sorting makes the seed order, and which
// seed wins a name clash, the same on every run.
std::vector<fs::path> filesUnder(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// A model with every array block cut to its first `keep` value lines: the
// structure (material lines, the three kinds of block, the parts) stays.
std::string shortenedModel(const std::string& text, int keep) {
  // Lines are copied through, except value lines inside an array block. A block opens on a line
  // containing "[] = {", and values are counted from the line after it.
  std::istringstream lines(text);
  std::string out, line;
  bool inBlock = false;
  int values = 0;
  while (std::getline(lines, line)) {
    const bool opens = line.find("[] = {") != std::string::npos;
    const bool closes = line.find('}') != std::string::npos;
    // Inside a block, a line without '}' is a value line: with keep 9, a 100-line block keeps its
    // first 9 lines and drops 91. The closing line falls through and is copied.
    if (inBlock && !closes) {
      if (values++ < keep) out += line + "\n";
      continue;
    }
    out += line + "\n";
    inBlock = opens && !(closes && line.find('}') < line.find('{'));
    // Whatever the line before decided, an opening line leaves a block open with its count
    // restarted, and any other line leaves none open.
    if (opens) inBlock = true, values = 0;
  }
  return out;
}

// A corner of a decoded picture, at most side x side texels.
struct Corner {
  int width, height, components;
  Bytes texels;   // red, green, blue (alpha), rows in file order
};
// Takes the top-left corner, clipped to the picture's own size. Source rows are the full picture
// width apart: in a 20 x 16 picture with side 12, texel (3, 2) of the corner is texel 2 * 20 + 3 =
// 43 of the picture.
Corner cornerOf(const DecodedImage& image, int side) {
  Corner c{std::min(image.width, side), std::min(image.height, side), image.components, {}};
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      for (int k = 0; k < c.components; ++k)
        c.texels.push_back(image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(c.components) + size_t(k)]);
  return c;
}

// Stored order: blue, green, red (alpha).
Bytes storedPixel(const Corner& c, size_t i, int depth) {
  // i counts texels of the corner. At depth 32 a three-component corner gets an opaque alpha of
  // 255.
  const uint8_t* t = &c.texels[i * size_t(c.components)];
  Bytes p = {t[2], t[1], t[0]};
  if (depth == 32) p.push_back(c.components == 4 ? t[3] : 255);
  return p;
}

// Type 2 is uncompressed: every corner pixel in order, with no packet headers.
Bytes rawTarga(const Corner& c, int depth) {
  Bytes data;
  for (size_t i = 0; i < size_t(c.width) * size_t(c.height); ++i) {
    Bytes p = storedPixel(c, i, depth);
    data.insert(data.end(), p.begin(), p.end());
  }
  return targaBytes(2, c.width, c.height, depth, data);
}

// Run-length packets: repeats for runs of two or more, raw packets otherwise.
Bytes runLengthTarga(const Corner& c, int depth) {
  // Type 10, with packets running over the whole corner, so a run can cross from one row into the
  // next. A repeat packet's header is 127 + run, so three equal pixels give 0x82 followed by one
  // pixel. Both kinds of packet hold at most 128 pixels.
  const size_t count = size_t(c.width) * size_t(c.height);
  Bytes data;
  size_t i = 0;
  while (i < count) {
    size_t run = 1;
    while (i + run < count && run < 128 && storedPixel(c, i + run, depth) == storedPixel(c, i, depth)) ++run;
    if (run >= 2) {
      data.push_back(uint8_t(127 + run));
      Bytes p = storedPixel(c, i, depth);
      data.insert(data.end(), p.begin(), p.end());
    } else {
      size_t raw = 1;
      // A raw packet stops before a pixel that equals the one after it, so that pair opens a
      // repeat packet on the next pass.
      while (i + raw < count && raw < 128 &&
             !(i + raw + 1 < count && storedPixel(c, i + raw, depth) == storedPixel(c, i + raw + 1, depth)))
        ++raw;
      data.push_back(uint8_t(raw - 1));
      for (size_t k = 0; k < raw; ++k) {
        Bytes p = storedPixel(c, i + k, depth);
        data.insert(data.end(), p.begin(), p.end());
      }
      run = raw;
    }
    i += run;
  }
  return targaBytes(10, c.width, c.height, depth, data);
}

// A square bitmap of the corner (the smaller side), bottom row first as stored.
Bytes squareBitmap(const Corner& c) {
  // Texels are indexed with the corner's full width, so an oblong corner keeps its first side
  // columns and rows. For example, 12 x 5 becomes 5 x 5.
  const int side = std::min(c.width, c.height);
  Bytes pixels;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      Bytes p = storedPixel(c, size_t(y) * size_t(c.width) + size_t(x), 24);
      pixels.insert(pixels.end(), p.begin(), p.end());
    }
  return bitmapBytes(side, side, pixels);
}

// The layout the terrain target splits: four bytes giving the length of the first file, that file,
// then the second file as the rest.
Bytes lengthPrefixed(const Bytes& first, const Bytes& second) {
  Bytes out;
  putLe32(out, uint32_t(first.size()));
  out.insert(out.end(), first.begin(), first.end());
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

// Pixel i is (start + i, 2i, 255 - i), wrapping at 256. greyPixels(4, 1) gives (1,0,255),
// (2,2,254), (3,4,253) and (4,6,252).
Bytes greyPixels(int count, int start) {
  Bytes pixels;
  for (int i = 0; i < count; ++i) pixels.insert(pixels.end(), {uint8_t(start + i), uint8_t(2 * i), uint8_t(255 - i)});
  return pixels;
}

// Each model is seeded under its file stem, so two models with the same stem in different folders
// leave only the later one.
void modelSeeds(const fs::path& data) {
  std::vector<std::string> small;
  for (const fs::path& file : filesUnder(data, ".glm")) {
    const std::string text = shortenedModel(readText(file), 9);
    seed("model", file.stem().string(), text);
    small.push_back(text);
  }
  // The unit tests' model text: several parts, the keywords, texture names.
  const std::string fixtures[] = {
      glmPart({"grass.tga"}, 6) + glmPart({"alphablending1"}, 3, 100),
      glmPart({"k.tga", "reszlet_MULTI_ko.tga", "nincscellshading"}, 9) + glmPart({"TUKORTEXTURA"}, 3, 50),
      glmPart({"alphablendingl", "RGBA_k.bmp\r"}, 4) + glmBlock("coords", {"1e39, -1e39, nan,", "1,2", "", "7"}),
      glmBlock("normals", valueLines(3)) + glmPart({}, 7),
  };
  // The fixtures join the list after the files, so the store seeds below can mix the two.
  for (size_t i = 0; i < std::size(fixtures); ++i) {
    seed("model", "fixture" + std::to_string(i), fixtures[i]);
    small.push_back(fixtures[i]);
  }
  // Several models into one store, the later ones reloading used slots.
  for (size_t i = 0; i + 2 < small.size(); i += 2) {
    std::string joined = small[i] + "\n~~~\n" + small[i + 1] + "\n~~~\n" + small[i + 2];
    if (i + 3 < small.size()) joined += "\n~~~\n" + small[i + 3];
    seed("model_store", "store" + std::to_string(i), joined);
  }
}

void pictureSeeds(const fs::path& data) {
  std::vector<fs::path> pictures = filesUnder(data, ".tga");
  for (const fs::path& extra : filesUnder(data, ".tex")) pictures.push_back(extra);
  for (const fs::path& extra : filesUnder(data, ".bmp")) pictures.push_back(extra);
  int n = 0;
  for (const fs::path& file : pictures) {
    DecodedImage image;
    // A picture the reader refuses is skipped and does not count toward the twelve.
    if (!decodeImageFile(file.string().c_str(), &image)) continue;
    // The corner is copied before the decoded picture is released.
    const Corner c = cornerOf(image, 12);
    releaseDecodedImage(&image);
    const std::string name = file.stem().string();
    // A few of each kind is plenty; the fixtures below cover the corners.
    if (n++ < 12) {
      seed("tga", name + "_raw24", rawTarga(c, 24));
      seed("tga", name + "_raw32", rawTarga(c, 32));
      seed("tga", name + "_rle24", runLengthTarga(c, 24));
      seed("tga", name + "_rle32", runLengthTarga(c, 32));
      seed("bmp", name, squareBitmap(c));
      Bytes shortBitmap = squareBitmap(c);
      // Drops the last third of the whole file's bytes, header included: a 300-byte file keeps
      // 200.
      shortBitmap.resize(shortBitmap.size() - shortBitmap.size() / 3);
      seed("bmp_rgba", name, squareBitmap(c));
      seed("bmp_rgba", name + "_short", shortBitmap);
    }
  }
  // The unit tests' fixtures: odd sizes, offsets, headers with an id or a
  // colour map, runs across rows, files cut short.
  seed("bmp", "fixture_3x3", bitmapBytes(3, 3, greyPixels(9, 10)));
  seed("bmp", "fixture_offset", bitmapBytes(2, 2, greyPixels(4, 40), 70));
  seed("bmp", "fixture_oblong", bitmapBytes(2, 3, greyPixels(6, 60)));
  seed("bmp_rgba", "fixture_dark", bitmapBytes(2, 2, {0, 0, 0, 1, 2, 3, 4, 4, 4, 200, 0, 0}));
  // A 4 x 4 header with only five pixels behind it, so the file ends early.
  seed("bmp_rgba", "fixture_short", bitmapBytes(4, 4, greyPixels(5, 1)));
  seed("tga", "fixture_raw24", targaBytes(2, 2, 2, 24, greyPixels(4, 3)));
  seed("tga", "fixture_raw32", targaBytes(2, 1, 2, 32, {1, 2, 3, 4, 5, 6, 7, 8}));
  // 0x82 repeats (9,8,7) three times and 0x02 is a raw packet of three pixels: six pixels, exactly
  // 3 x 2, with the first row's run crossing into the second.
  seed("tga", "fixture_rle", targaBytes(10, 3, 2, 24, {0x82, 9, 8, 7, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  seed("tga", "fixture_id", targaBytes(2, 1, 1, 24, {1, 2, 3}, 4));
  seed("tga", "fixture_colourmap", targaBytes(2, 1, 1, 24, {1, 2, 3}, 0, 1));
  // Sixteen pixels declared and five stored.
  seed("tga", "fixture_cut", targaBytes(2, 4, 4, 24, greyPixels(5, 7)));
}

// Each folder's hma1.dat is paired with the hma2.dat beside it. Other .dat files are passed over.
void terrainSeeds(const fs::path& data) {
  for (const fs::path& elevation : filesUnder(data / "map", ".dat")) {
    if (elevation.filename() != "hma1.dat") continue;
    const fs::path colour = elevation.parent_path() / "hma2.dat";
    // The maps are bitmaps: their corners through the bitmap reader.
    // The reader chooses by name: the maps go through a copy that says bitmap.
    DecodedImage heights, colours;
    // Both maps are copied in turn to the same path, overwriting it, and the copy is removed after
    // the second decode.
    const fs::path copy = outRoot / "map.bmp";
    fs::copy_file(elevation, copy, fs::copy_options::overwrite_existing);
    decodeImageFile(copy.string().c_str(), &heights);
    fs::copy_file(colour, copy, fs::copy_options::overwrite_existing);
    decodeImageFile(copy.string().c_str(), &colours);
    fs::remove(copy);
    if (!heights.pixels || !colours.pixels) continue;
    // Seeds are named after the map's folder, so maps in two folders get distinct names.
    const std::string name = elevation.parent_path().filename().string();
    for (int side : {5, 16}) {
      const Bytes h = squareBitmap(cornerOf(heights, side)), c = squareBitmap(cornerOf(colours, side));
      seed("terrain", name + "_" + std::to_string(side), lengthPrefixed(h, c));
      Bytes cut = c;
      // Keeps half of the colour file's bytes, making the short-file case where the colour map
      // runs out before the elevation map.
      cut.resize(c.size() / 2);
      seed("terrain", name + "_" + std::to_string(side) + "_short_colour", lengthPrefixed(h, cut));
    }
    releaseDecodedImage(&heights);
    releaseDecodedImage(&colours);
  }
  // Both 2 x 2 and square, so the terrain target accepts it. fixture_oblong, at 2 x 3, is the
  // refused case.
  seed("terrain", "fixture_2", lengthPrefixed(bitmapBytes(2, 2, greyPixels(4, 1)), bitmapBytes(2, 2, greyPixels(4, 9))));
  seed("terrain", "fixture_oblong", lengthPrefixed(bitmapBytes(2, 3, greyPixels(6, 1)), bitmapBytes(2, 3, greyPixels(6, 9))));
  // The colour map declares 3 x 3 but holds seven pixels, so its last two cells stay empty.
  seed("terrain", "fixture_offset", lengthPrefixed(bitmapBytes(3, 3, greyPixels(9, 1), 60), bitmapBytes(3, 3, greyPixels(7, 9), 80)));
}

// Each seed's first byte is the count the names target starts from: 3 + byte * 4 ids are already
// taken, so '\0' leaves all of them free.
void nameSeeds(const fs::path& data) {
  std::string names;
  // Only file names, though the search goes into subfolders.
  for (const fs::path& file : filesUnder(data / "tex", ".tga")) names += file.filename().string() + "\n";
  seed("texture_names", "data", std::string(1, '\0') + names);
  // With the 12-character "../DATA/tex/" prefix, 243 n's make a 255-character path that fits and
  // 244 make one that does not. "ab" is too short, the empty line is refused, and the second k.tga
  // checks that a known name keeps its id.
  seed("texture_names", "fixture", std::string(1, '\0') + "k.tga\nk.bmp\nRGBA_k.bmp\nab\n\nabc\nk.tga\n" +
                                        std::string(243, 'n') + "\n" + std::string(244, 'n') + "\n");
  // 3 + 254 * 4 = 1019 ids are taken, so the new names reach the last ids, and the repeated a.tga
  // must keep its id.
  seed("texture_names", "nearly_full", std::string(1, char(254)) + "a.tga\nb.tga\nc.tga\na.tga\n");
  seed("texture_names", "paths", std::string(1, '\1') + "../tex/k.tga\n..\\tex\\k.bmp\nsub/dir/x.tga\n");
}

void textSeeds() {
  const char* const texts[] = {
      TextMultitextureOk, TextMultitextureMissing, TextVertexBuffers,
      "Memória (1344 Mbájt) lefoglalása.", "Tárolók felszabadítása...\n", "Program lezárása...\n",
      "ÁÉÍÓÖŐÚÜŰ áéíóöőúüű", "\xc3", "\xe2\x82", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xc0\xaf \xed\xa0\x80",
  };
  // Each text ends at its first NUL, as the std::string constructor reads it.
  for (size_t i = 0; i < std::size(texts); ++i) seed("console_text", "text" + std::to_string(i), std::string(texts[i]));
}
}  // namespace

// Wrong arguments exit with 2 and write nothing.
int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: zept_fuzz_seeds DATA_DIR OUT_DIR\n");
    return 2;
  }
  const fs::path data = argv[1];
  outRoot = argv[2];
  fs::create_directories(outRoot);
  modelSeeds(data);
  pictureSeeds(data);
  terrainSeeds(data);
  nameSeeds(data);
  textSeeds();
  printf("%d seeds in %s\n", seedsWritten, outRoot.string().c_str());
  return 0;
}
