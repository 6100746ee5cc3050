// PNG stills without a compression library: the pixels go into stored
// (uncompressed) deflate blocks, which every PNG reader accepts. The files
// are larger than compressed ones, but exact and cheap to write. This is the
// PNG writer of the recorder's outputs (record_output.cpp) and --stages.
#include "targets/record/record.h"
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {
uint32_t crcTable[256];

void makeCrcTable() {
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    crcTable[n] = c;
  }
}

uint32_t crcUpdate(uint32_t crc, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
  return crc;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void putChunk(std::vector<uint8_t>& file, const char type[4], const std::vector<uint8_t>& data) {
  putBigEndian(file, uint32_t(data.size()));
  const size_t start = file.size();
  file.insert(file.end(), type, type + 4);
  file.insert(file.end(), data.begin(), data.end());
  const uint32_t crc = crcUpdate(0xffffffffu, file.data() + start, file.size() - start) ^ 0xffffffffu;
  putBigEndian(file, crc);
}
}  // namespace

bool writePng(const std::string& path, const uint8_t* rgba, int width, int height) {
  if (crcTable[1] == 0) makeCrcTable();
  // Rows top-down (OpenGL gives them bottom-up), each led by filter type 0.
  const size_t rowBytes = size_t(width) * 3 + 1;
  std::vector<uint8_t> raw(rowBytes * size_t(height));
  for (int y = 0; y < height; ++y) {
    uint8_t* row = raw.data() + size_t(y) * rowBytes;
    const uint8_t* source = rgba + size_t(height - 1 - y) * size_t(width) * 4;
    row[0] = 0;
    for (int x = 0; x < width; ++x) {
      row[1 + x * 3] = source[x * 4];
      row[2 + x * 3] = source[x * 4 + 1];
      row[3 + x * 3] = source[x * 4 + 2];
    }
  }

  // zlib stream of stored blocks of at most 65535 bytes, then the Adler-32.
  std::vector<uint8_t> idat = {0x78, 0x01};
  uint32_t a = 1, b = 0;
  for (size_t at = 0; at < raw.size() || at == 0;) {
    const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    const bool last = at + n == raw.size();
    idat.push_back(last ? 1 : 0);
    idat.push_back(uint8_t(n & 0xff));
    idat.push_back(uint8_t(n >> 8));
    idat.push_back(uint8_t(~n & 0xff));
    idat.push_back(uint8_t((~n >> 8) & 0xff));
    for (size_t i = at; i < at + n; ++i) {
      a = (a + raw[i]) % 65521;
      b = (b + a) % 65521;
    }
    idat.insert(idat.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    at += n;
    if (last) break;
  }
  putBigEndian(idat, (b << 16) | a);

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  putBigEndian(header, uint32_t(width));
  putBigEndian(header, uint32_t(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
  putChunk(file, "IHDR", header);
  putChunk(file, "IDAT", idat);
  putChunk(file, "IEND", {});

  // Written under a name of its own and then renamed, so that a run stopped
  // half way (Ctrl-C, a failing job) leaves no cut-off picture under a still's name.
  const std::string writing = path + ".writing";
  FILE* f = fopen(writing.c_str(), "wb");
  if (!f) return false;
  // On the disk before it takes its name: a power cut after the run said it
  // was done must not leave an empty picture under a still's name.
  const bool written = fwrite(file.data(), 1, file.size(), f) == file.size() && fflush(f) == 0 && fsync(fileno(f)) == 0;
  if (fclose(f) == 0 && written && rename(writing.c_str(), path.c_str()) == 0) return true;
  const int error = errno;
  unlink(writing.c_str());
  errno = error;
  return false;
}
