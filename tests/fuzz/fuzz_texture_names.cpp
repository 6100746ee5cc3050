// The texture registry's names and paths under the fuzzer: the input's first
// byte sets how many ids are already handed out (so the last id is reached),
// the rest is one name a line. Each name gets no texture (0) when it is two
// characters or fewer, when the folder and name do not fit the table's 255
// characters, or when a new name finds every id taken; otherwise an id from 4
// to 1023 under which the registry keeps the path, the same one every time.
// Names that lead to real pictures in the folder load them.
#include "fuzz_support.h"
#include "assets/assets.h"
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr int Slot = 300;
const char Prefix[] = "../DATA/tex/";

// A 2 x 2 picture of each kind, so some names load what they name.
void writePictures() {
  const uint8_t targa[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,
                           1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  writeFuzzFile("DATA/tex/k.tga", targa, sizeof targa);
  uint8_t bitmap[54 + 12] = {'B', 'M'};
  bitmap[10] = 54, bitmap[14] = 40, bitmap[18] = 2, bitmap[22] = 2, bitmap[26] = 1, bitmap[28] = 24;
  for (int i = 0; i < 12; ++i) bitmap[54 + i] = uint8_t(200 + i);
  writeFuzzFile("DATA/tex/k.bmp", bitmap, sizeof bitmap);
  writeFuzzFile("DATA/tex/RGBA_k.bmp", bitmap, sizeof bitmap);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzRoot();
  writePictures();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InFuzzRun inRun;
  for (uint32_t id = 4; id <= textureCount && id < RegistrySize; ++id) {
    textureNamesById[id][0] = '\0';
    TextureNames[id] = 0;
  }
  if (size == 0) return 0;
  // Ids already handed out, to unnamed pictures: from none to all of them.
  textureCount = 3 + uint32_t(data[0]) * 4;
  if (textureCount > MaxTextureId) textureCount = MaxTextureId;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> names;
  for (size_t start = 0; start <= input.size() && names.size() < 64;) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    names.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& line : names) {
    const char* name = line.c_str();   // a name ends at its first NUL, as in a file
    const size_t length = strlen(name);
    const uint32_t countBefore = textureCount;
    const uint32_t id = textureId(name);
    FUZZ_CHECK(textureCount == countBefore || textureCount == countBefore + 1, "a name takes at most one new id");
    FUZZ_CHECK(textureCount <= MaxTextureId, "no id past the last one is handed out");
    if (length <= 2 || sizeof Prefix - 1 + length >= sizeof textureNamesById[0]) {
      FUZZ_CHECK(id == 0, "short names and paths the table cannot hold get no texture");
      FUZZ_CHECK(textureCount == countBefore, "a refused name takes no id");
      continue;
    }
    if (id == 0) {
      FUZZ_CHECK(countBefore == MaxTextureId, "a name that fits gets an id while ids are left");
      continue;
    }
    FUZZ_CHECK(id >= 4 && id <= textureCount, "ids are those handed out");
    const std::string path = std::string(Prefix) + name;
    FUZZ_CHECK(path == textureNamesById[id], "the registry keeps the whole path under the id");
    if (textureCount == countBefore + 1) FUZZ_CHECK(id == textureCount, "a new name takes the next id");
    FUZZ_CHECK(textureId(name) == id, "a known name keeps its id");
    setPartTexture(Slot, 1, name);
    FUZZ_CHECK(ModelStore.parts[Slot][1].baseTexture == id, "a part gets the name's id");
  }
  ModelStore.parts[Slot][1] = MeshPart{};
  return 0;
}
