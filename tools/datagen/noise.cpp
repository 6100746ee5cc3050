// Deterministic randomness for the generator: integer hashes, a small
// generator with explicit state, value noise (optionally tiling) and cellular
// noise. Nothing here reads a clock or shares state, so every run is identical.
#include "datagen.h"

// Turns integers and lattice coordinates into well-mixed 32-bit hashes, and steps a splitmix64
// generator whose whole state lives in the caller's Rng. On top of those hashes it builds 2D and
// 3D value noise, their fractal sums, and 2D cellular distances. Lattice values depend only on
// cell coordinates and seed. A positive period wraps the cell indices, so the 2D noise tiles.
uint32_t hash32(uint32_t x) {
  // A well-mixed 32-bit integer hash (xorshift-multiply rounds).
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

uint32_t hash3i(int x, int y, int z, uint32_t seed) {
  uint32_t h = hash32(seed ^ 0x9e3779b9U);
  // Each coordinate gets its own multiplier and a full hash round, so x, y and z do not enter
  // symmetrically.
  h = hash32(h ^ uint32_t(x) * 0x27d4eb2dU);
  h = hash32(h ^ uint32_t(y) * 0x165667b1U);
  h = hash32(h ^ uint32_t(z) * 0x85ebca77U);
  return h;
}

Rng makeRng(uint64_t seed) { return Rng{seed * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e019ULL}; }

uint32_t nextU32(Rng& rng) {
  // splitmix64: simple, fast and good enough for scattering geometry and notes.
  uint64_t z = (rng.state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  // Returns the top 32 bits of the mixed 64-bit value.
  return uint32_t((z ^ (z >> 31)) >> 32);
}

// Keeps 24 bits, which a float holds exactly, giving [0, 1) in steps of 2^-24.
float nextFloat(Rng& rng) { return float(nextU32(rng) >> 8) * (1.0f / 16777216.0f); }

float nextRange(Rng& rng, float lo, float hi) { return lo + (hi - lo) * nextFloat(rng); }

static float lattice(int x, int y, int z, uint32_t seed) {
  // The same 24 bits, scaled to [-1, 1).
  return float(hash3i(x, y, z, seed) >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

static int wrapIndex(int i, int period) {
  // A period of zero or less disables wrapping.
  if (period <= 0) return i;
  int m = i % period;
  // The % operator keeps the dividend's sign: -1 % 12 is -1, shifted here to 11.
  return m < 0 ? m + period : m;
}

// Quintic 6t^5 - 15t^4 + 10t^3 has zero slope and curvature at 0 and 1, so cell borders leave no
// crease.
static float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

float valueNoise2(float x, float y, uint32_t seed, int periodX, int periodY) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  float tx = fade(x - fx), ty = fade(y - fy);
  int x0 = wrapIndex(ix, periodX), x1 = wrapIndex(ix + 1, periodX);
  int y0 = wrapIndex(iy, periodY), y1 = wrapIndex(iy + 1, periodY);
  float a = lattice(x0, y0, 0, seed), b = lattice(x1, y0, 0, seed);
  float c = lattice(x0, y1, 0, seed), d = lattice(x1, y1, 0, seed);
  return mixf(mixf(a, b, tx), mixf(c, d, tx), ty);
}

float fbm2(float x, float y, uint32_t seed, int octaves, int periodX, int periodY) {
  float sum = 0, amplitude = 0.5f, norm = 0;
  for (int o = 0; o < octaves; o++) {
    // Periods double along with the coordinates, so every octave tiles over the same span: period
    // 12 at x becomes 24 at 2x.
    sum += amplitude * valueNoise2(x, y, seed + uint32_t(o) * 1013, periodX, periodY);
    norm += amplitude;
    amplitude *= 0.5f;
    x *= 2;
    y *= 2;
    periodX *= 2;
    periodY *= 2;
  }
  // Dividing by the summed amplitudes keeps the range; four octaves give a norm of 0.9375.
  return sum / norm;
}

float valueNoise3(Vec3 p, uint32_t seed) {
  float fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
  int ix = int(fx), iy = int(fy), iz = int(fz);
  float tx = fade(p.x - fx), ty = fade(p.y - fy), tz = fade(p.z - fz);
  float v[2][2][2];
  for (int k = 0; k < 2; k++)
    for (int j = 0; j < 2; j++)
      for (int i = 0; i < 2; i++) v[k][j][i] = lattice(ix + i, iy + j, iz + k, seed);
  float a = mixf(mixf(v[0][0][0], v[0][0][1], tx), mixf(v[0][1][0], v[0][1][1], tx), ty);
  float b = mixf(mixf(v[1][0][0], v[1][0][1], tx), mixf(v[1][1][0], v[1][1][1], tx), ty);
  return mixf(a, b, tz);
}

float fbm3(Vec3 p, uint32_t seed, int octaves) {
  float sum = 0, amplitude = 0.5f, norm = 0;
  for (int o = 0; o < octaves; o++) {
    sum += amplitude * valueNoise3(p, seed + uint32_t(o) * 7919);
    norm += amplitude;
    amplitude *= 0.5f;
    p = p * 2.03f;
  }
  return sum / norm;
}

void cellular2(float x, float y, uint32_t seed, int periodX, int periodY, float& f1, float& f2) {
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  // f1 and f2 hold the nearest and second-nearest feature distances, so the first point checked
  // replaces both.
  f1 = f2 = 1e9f;
  for (int dy = -1; dy <= 1; dy++)
    for (int dx = -1; dx <= 1; dx++) {
      int cx = ix + dx, cy = iy + dy;
      // Each cell has one feature point: the low 16 bits give its x offset and the high 16 bits
      // its y offset.
      uint32_t h = hash3i(wrapIndex(cx, periodX), wrapIndex(cy, periodY), 7, seed);
      float px = cx + float(h & 0xffff) / 65536.0f;
      float py = cy + float(h >> 16) / 65536.0f;
      float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      // A nearer point pushes the old nearest into second place.
      if (d < f1) {
        f2 = f1;
        f1 = d;
      } else if (d < f2) {
        f2 = d;
      }
    }
}
