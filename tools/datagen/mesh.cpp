// Mesh building blocks (surfaces, solids of revolution, tubes, boxes, and
// signed-distance shapes polygonised by surface nets) and the ".glm" writer:
// C-style float arrays, one coordinate, normal and texture-coordinate array per
// material group, preceded by the group's material lines.
#include "datagen.h"
#include <algorithm>
#include <cstdio>

size_t triangleCount(const Model& m) {
  size_t n = 0;
  for (const Part& p : m.parts) n += triangleCount(p);
  return n;
}

static void emit(Part& part, const Vertex& a, const Vertex& b, const Vertex& c) {
  part.tris.push_back(a);
  part.tris.push_back(b);
  part.tris.push_back(c);
}

void addSurface(Part& part, int ns, int nt, const std::function<Vec3(float, float)>& pos, float uScale,
                float vScale, bool flip) {
  std::vector<Vertex> grid(size_t(ns + 1) * (nt + 1));
  const float e = 1e-3f;
  for (int j = 0; j <= nt; j++)
    for (int i = 0; i <= ns; i++) {
      float s = float(i) / ns, t = float(j) / nt;
      Vec3 ds = pos(std::min(s + e, 1.0f), t) - pos(std::max(s - e, 0.0f), t);
      Vec3 dt = pos(s, std::min(t + e, 1.0f)) - pos(s, std::max(t - e, 0.0f));
      Vec3 n = normalize(cross(ds, dt));
      if (flip) n = n * -1.0f;
      grid[size_t(j) * (ns + 1) + i] = {pos(s, t), n, s * uScale, t * vScale};
    }
  for (int j = 0; j < nt; j++)
    for (int i = 0; i < ns; i++) {
      const Vertex& a = grid[size_t(j) * (ns + 1) + i];
      const Vertex& b = grid[size_t(j) * (ns + 1) + i + 1];
      const Vertex& c = grid[size_t(j + 1) * (ns + 1) + i + 1];
      const Vertex& d = grid[size_t(j + 1) * (ns + 1) + i];
      emit(part, a, b, c);
      emit(part, a, c, d);
    }
}

void addLathe(Part& part, const std::vector<std::pair<float, float>>& profile, int segments, float uRepeat,
              float vScale, bool smooth) {
  size_t n = profile.size();
  if (n < 2) return;
  // Outward 2D normal of each profile segment: (dh, -dr) for a profile that
  // runs from the bottom to the top.
  std::vector<std::pair<float, float>> segNormal(n - 1);
  std::vector<float> arc(n, 0.0f);
  for (size_t k = 0; k + 1 < n; k++) {
    float dr = profile[k + 1].first - profile[k].first, dh = profile[k + 1].second - profile[k].second;
    float len = std::sqrt(dr * dr + dh * dh);
    segNormal[k] = len > 0 ? std::make_pair(dh / len, -dr / len) : std::make_pair(1.0f, 0.0f);
    arc[k + 1] = arc[k] + len;
  }
  auto ring = [&](float r, float h, float nr, float nh, float angle, float v) {
    float sa = std::sin(angle), ca = std::cos(angle);
    return Vertex{{r * sa, h, r * ca}, normalize({nr * sa, nh, nr * ca}), angle / (2 * Pi) * uRepeat, v};
  };
  for (size_t k = 0; k + 1 < n; k++) {
    std::pair<float, float> n0 = segNormal[k], n1 = segNormal[k];
    if (smooth) {
      if (k > 0) n0 = {segNormal[k - 1].first + n0.first, segNormal[k - 1].second + n0.second};
      if (k + 2 < n) n1 = {segNormal[k + 1].first + n1.first, segNormal[k + 1].second + n1.second};
    }
    for (int s = 0; s < segments; s++) {
      float a0 = 2 * Pi * s / segments, a1 = 2 * Pi * (s + 1) / segments;
      Vertex p00 = ring(profile[k].first, profile[k].second, n0.first, n0.second, a0, arc[k] * vScale);
      Vertex p10 = ring(profile[k].first, profile[k].second, n0.first, n0.second, a1, arc[k] * vScale);
      Vertex p01 = ring(profile[k + 1].first, profile[k + 1].second, n1.first, n1.second, a0, arc[k + 1] * vScale);
      Vertex p11 = ring(profile[k + 1].first, profile[k + 1].second, n1.first, n1.second, a1, arc[k + 1] * vScale);
      emit(part, p00, p10, p11);
      emit(part, p00, p11, p01);
    }
  }
}

void addTorus(Part& part, float major, float minor, int segments, int sides, float uRepeat, float vRepeat) {
  auto vert = [&](int i, int j) {
    float th = 2 * Pi * i / segments, ph = 2 * Pi * j / sides;
    Vec3 n{std::cos(ph) * std::sin(th), std::sin(ph), std::cos(ph) * std::cos(th)};
    Vec3 p{(major + minor * std::cos(ph)) * std::sin(th), minor * std::sin(ph),
           (major + minor * std::cos(ph)) * std::cos(th)};
    return Vertex{p, n, float(i) / segments * uRepeat, float(j) / sides * vRepeat};
  };
  for (int i = 0; i < segments; i++)
    for (int j = 0; j < sides; j++) {
      Vertex a = vert(i, j), b = vert(i + 1, j), c = vert(i + 1, j + 1), d = vert(i, j + 1);
      emit(part, a, b, c);
      emit(part, a, c, d);
    }
}

void addSphere(Part& part, Vec3 centre, Vec3 radii, int segments, int rings, float uRepeat, float vRepeat) {
  auto vert = [&](int i, int j) {
    float th = 2 * Pi * i / segments, ph = Pi * j / rings - Pi / 2;
    Vec3 unit{std::cos(ph) * std::sin(th), std::sin(ph), std::cos(ph) * std::cos(th)};
    Vec3 p{centre.x + radii.x * unit.x, centre.y + radii.y * unit.y, centre.z + radii.z * unit.z};
    Vec3 n = normalize({unit.x / radii.x, unit.y / radii.y, unit.z / radii.z});
    return Vertex{p, n, float(i) / segments * uRepeat, float(j) / rings * vRepeat};
  };
  for (int j = 0; j < rings; j++)
    for (int i = 0; i < segments; i++) {
      Vertex a = vert(i, j), b = vert(i + 1, j), c = vert(i + 1, j + 1), d = vert(i, j + 1);
      if (j > 0) emit(part, a, b, c);
      if (j < rings - 1) emit(part, a, c, d);
    }
}

void addQuad(Part& part, Vec3 a, Vec3 b, Vec3 c, Vec3 d, float u0, float v0, float u1, float v1) {
  Vec3 n = normalize(cross(b - a, d - a));
  Vertex va{a, n, u0, v0}, vb{b, n, u1, v0}, vc{c, n, u1, v1}, vd{d, n, u0, v1};
  emit(part, va, vb, vc);
  emit(part, va, vc, vd);
}

void addBox(Part& part, Vec3 lo, Vec3 hi, float uvScale) {
  Vec3 s = hi - lo;
  float k = uvScale;
  // Each face counter-clockwise seen from outside.
  addQuad(part, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, 0, 0, s.x * k, s.y * k);
  addQuad(part, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, 0, 0, s.x * k, s.y * k);
  addQuad(part, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, 0, 0, s.z * k, s.y * k);
  addQuad(part, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, 0, 0, s.z * k, s.y * k);
  addQuad(part, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, 0, 0, s.x * k, s.z * k);
  addQuad(part, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, 0, 0, s.x * k, s.z * k);
}

void addTube(Part& part, const std::vector<Vec3>& path, float radius, int sides, float uvScale) {
  size_t n = path.size();
  if (n < 2) return;
  // Parallel-transported frame, so the tube does not twist along the path.
  std::vector<Vec3> tangent(n), side(n), up(n);
  for (size_t i = 0; i < n; i++) {
    Vec3 d = (i + 1 < n ? path[i + 1] : path[i]) - (i > 0 ? path[i - 1] : path[i]);
    tangent[i] = normalize(d);
  }
  Vec3 ref = std::fabs(tangent[0].y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  side[0] = normalize(cross(tangent[0], ref));
  up[0] = cross(side[0], tangent[0]);
  for (size_t i = 1; i < n; i++) {
    side[i] = normalize(side[i - 1] - tangent[i] * dot(side[i - 1], tangent[i]));
    up[i] = cross(side[i], tangent[i]);
  }
  std::vector<float> arc(n, 0.0f);
  for (size_t i = 1; i < n; i++) arc[i] = arc[i - 1] + length(path[i] - path[i - 1]);
  auto vert = [&](size_t i, int j) {
    float a = 2 * Pi * j / sides;
    Vec3 nrm = side[i] * std::cos(a) + up[i] * std::sin(a);
    return Vertex{path[i] + nrm * radius, nrm, float(j) / sides, arc[i] * uvScale};
  };
  for (size_t i = 0; i + 1 < n; i++)
    for (int j = 0; j < sides; j++) {
      Vertex a = vert(i, j), b = vert(i + 1, j), c = vert(i + 1, j + 1), d = vert(i, j + 1);
      emit(part, a, b, c);
      emit(part, a, c, d);
    }
  for (int end = 0; end < 2; end++) {
    size_t i = end == 0 ? 0 : n - 1;
    Vec3 nrm = tangent[i] * (end == 0 ? -1.0f : 1.0f);
    Vertex centre{path[i], nrm, 0.5f, 0.5f};
    for (int j = 0; j < sides; j++) {
      Vertex a = vert(i, j), b = vert(i, j + 1);
      a.n = b.n = nrm;
      emit(part, centre, a, b);
    }
  }
}

void addSdfSurface(Part& part, const std::function<float(Vec3)>& sdf, Vec3 lo, Vec3 hi, float cell,
                   const std::function<void(Vec3, Vec3, float&, float&)>& mapUv) {
  int nx = int(std::ceil((hi.x - lo.x) / cell)), ny = int(std::ceil((hi.y - lo.y) / cell)),
      nz = int(std::ceil((hi.z - lo.z) / cell));
  auto cornerIndex = [&](int i, int j, int k) { return (size_t(k) * (ny + 1) + j) * (nx + 1) + i; };
  auto cellIndex = [&](int i, int j, int k) { return (size_t(k) * ny + j) * nx + i; };
  std::vector<float> value(size_t(nx + 1) * (ny + 1) * (nz + 1));
  for (int k = 0; k <= nz; k++)
    for (int j = 0; j <= ny; j++)
      for (int i = 0; i <= nx; i++) value[cornerIndex(i, j, k)] = sdf({lo.x + i * cell, lo.y + j * cell, lo.z + k * cell});

  auto gradient = [&](Vec3 p) {
    float e = cell * 0.25f;
    return Vec3{sdf({p.x + e, p.y, p.z}) - sdf({p.x - e, p.y, p.z}), sdf({p.x, p.y + e, p.z}) - sdf({p.x, p.y - e, p.z}),
                sdf({p.x, p.y, p.z + e}) - sdf({p.x, p.y, p.z - e})} *
           (0.5f / e);
  };

  // One vertex per cell that the surface crosses: the mean of the edge
  // crossings, then pulled onto the surface along the gradient.
  std::vector<int> vertexOfCell(size_t(nx) * ny * nz, -1);
  std::vector<Vertex> verts;
  static const int Edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                   {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (int k = 0; k < nz; k++)
    for (int j = 0; j < ny; j++)
      for (int i = 0; i < nx; i++) {
        float v[8];
        Vec3 c[8];
        int inside = 0;
        for (int b = 0; b < 8; b++) {
          int di = b & 1, dj = (b >> 1) & 1, dk = (b >> 2) & 1;
          v[b] = value[cornerIndex(i + di, j + dj, k + dk)];
          c[b] = {lo.x + (i + di) * cell, lo.y + (j + dj) * cell, lo.z + (k + dk) * cell};
          if (v[b] < 0) inside++;
        }
        if (inside == 0 || inside == 8) continue;
        Vec3 sum{0, 0, 0};
        int count = 0;
        for (const auto& e : Edges) {
          float a = v[e[0]], b = v[e[1]];
          if ((a < 0) == (b < 0)) continue;
          float t = a / (a - b);
          sum = sum + c[e[0]] + (c[e[1]] - c[e[0]]) * t;
          count++;
        }
        Vec3 p = sum * (1.0f / count);
        for (int it = 0; it < 2; it++) {
          Vec3 g = gradient(p);
          float g2 = dot(g, g);
          if (g2 < 1e-12f) break;
          Vec3 q = p - g * (sdf(p) / g2);
          // Stay near the cell so that neighbouring faces cannot fold over.
          q.x = clampf(q.x, c[0].x - cell * 0.5f, c[7].x + cell * 0.5f);
          q.y = clampf(q.y, c[0].y - cell * 0.5f, c[7].y + cell * 0.5f);
          q.z = clampf(q.z, c[0].z - cell * 0.5f, c[7].z + cell * 0.5f);
          p = q;
        }
        Vertex vx{p, normalize(gradient(p)), 0, 0};
        mapUv(vx.p, vx.n, vx.u, vx.v);
        vertexOfCell[cellIndex(i, j, k)] = int(verts.size());
        verts.push_back(vx);
      }

  auto quad = [&](int a, int b, int c, int d) {
    if (a < 0 || b < 0 || c < 0 || d < 0) return;
    const Vertex &va = verts[a], &vb = verts[b], &vc = verts[c], &vd = verts[d];
    if (length(va.p - vc.p) <= length(vb.p - vd.p)) {
      emit(part, va, vb, vc);
      emit(part, va, vc, vd);
    } else {
      emit(part, va, vb, vd);
      emit(part, vb, vc, vd);
    }
  };
  // Every grid edge with a sign change gets the quad of the four cells around it.
  for (int k = 0; k <= nz; k++)
    for (int j = 0; j <= ny; j++)
      for (int i = 0; i <= nx; i++) {
        bool here = value[cornerIndex(i, j, k)] < 0;
        if (i < nx && j > 0 && k > 0 && j < ny && k < nz && here != (value[cornerIndex(i + 1, j, k)] < 0))
          quad(vertexOfCell[cellIndex(i, j - 1, k - 1)], vertexOfCell[cellIndex(i, j, k - 1)],
               vertexOfCell[cellIndex(i, j, k)], vertexOfCell[cellIndex(i, j - 1, k)]);
        if (j < ny && i > 0 && k > 0 && i < nx && k < nz && here != (value[cornerIndex(i, j + 1, k)] < 0))
          quad(vertexOfCell[cellIndex(i - 1, j, k - 1)], vertexOfCell[cellIndex(i, j, k - 1)],
               vertexOfCell[cellIndex(i, j, k)], vertexOfCell[cellIndex(i - 1, j, k)]);
        if (k < nz && i > 0 && j > 0 && i < nx && j < ny && here != (value[cornerIndex(i, j, k + 1)] < 0))
          quad(vertexOfCell[cellIndex(i - 1, j - 1, k)], vertexOfCell[cellIndex(i, j - 1, k)],
               vertexOfCell[cellIndex(i, j, k)], vertexOfCell[cellIndex(i - 1, j, k)]);
      }
}

void transformPart(Part& part, size_t from, const std::function<Vec3(Vec3)>& point,
                   const std::function<Vec3(Vec3)>& normal) {
  for (size_t i = from; i < part.tris.size(); i++) {
    part.tris[i].p = point(part.tris[i].p);
    part.tris[i].n = normal(part.tris[i].n);
  }
}

void translatePart(Part& part, size_t from, Vec3 offset) {
  transformPart(part, from, [&](Vec3 p) { return p + offset; }, [](Vec3 n) { return n; });
}

// A vector turned about an axis through the origin by the angle whose cosine
// and sine are c and s.
static Vec3 turned(Vec3 v, Axis axis, float c, float s) {
  switch (axis) {
    case AxisX:
      return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
    case AxisY:
      return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
    case AxisZ:
      break;
  }
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

void rotatePart(Part& part, size_t from, Axis axis, float degrees) {
  const float c = std::cos(degrees * Pi / 180), s = std::sin(degrees * Pi / 180);
  // A turn keeps lengths, so the normals stay unit as they are.
  const auto turn = [&](Vec3 v) { return turned(v, axis, c, s); };
  transformPart(part, from, turn, turn);
}

void scalePart(Part& part, size_t from, Vec3 f) {
  // Normals scale by the inverse factors, to stay square to the stretched surface.
  transformPart(
      part, from, [&](Vec3 p) { return Vec3{p.x * f.x, p.y * f.y, p.z * f.z}; },
      [&](Vec3 n) { return normalize({n.x / f.x, n.y / f.y, n.z / f.z}); });
}

void fixSeams(Part& part, size_t from) {
  for (size_t i = from; i + 2 < part.tris.size(); i += 3) {
    Vertex* t = &part.tris[i];
    float hi = std::max({t[0].u, t[1].u, t[2].u});
    for (int k = 0; k < 3; k++)
      if (hi - t[k].u > 0.5f) t[k].u += 1.0f;
  }
}

void orientByNormals(Part& part) {
  std::vector<Vertex> kept;
  kept.reserve(part.tris.size());
  for (size_t i = 0; i + 2 < part.tris.size(); i += 3) {
    Vertex a = part.tris[i], b = part.tris[i + 1], c = part.tris[i + 2];
    Vec3 g = cross(b.p - a.p, c.p - a.p);
    if (dot(g, g) < 1e-16f) continue;   // degenerate: nothing to draw
    if (dot(g, a.n + b.n + c.n) < 0) std::swap(b, c);
    kept.push_back(a);
    kept.push_back(b);
    kept.push_back(c);
  }
  part.tris.swap(kept);
}

void bounds(const Model& m, Vec3& lo, Vec3& hi) {
  lo = {1e30f, 1e30f, 1e30f};
  hi = {-1e30f, -1e30f, -1e30f};
  for (const Part& p : m.parts)
    for (const Vertex& v : p.tris) {
      lo = {std::min(lo.x, v.p.x), std::min(lo.y, v.p.y), std::min(lo.z, v.p.z)};
      hi = {std::max(hi.x, v.p.x), std::max(hi.y, v.p.y), std::max(hi.z, v.p.z)};
    }
}

// Rounds away the sign of values that print as zero, so files read cleanly.
static float tidy(float v, float quantum) { return std::fabs(v) < quantum ? 0.0f : v; }

// One array of a part: a line per vertex from `line`. The renderer's outline
// pass culls back faces and draws the remaining ones as thick black lines over
// the filled model. Triangles are therefore written clockwise seen from
// outside (vertices 0, 2, 1 of the built counter-clockwise triangle): the
// lines then trace the far side, which the near surface hides everywhere
// except along the silhouette. Every array walks the vertices in that order.
static void addArray(std::string& out, const std::string& name, const Part& part,
                     const std::function<std::string(const Vertex&)>& line) {
  static const int Order[3] = {0, 2, 1};
  out += name + "[] = {\n";
  for (size_t t = 0; t + 2 < part.tris.size(); t += 3)
    for (int j : Order) out += line(part.tris[t + j]);
  out += "};\n";
}

// One line of an array: its numbers as `format` prints them.
template <typename... Numbers>
static std::string arrayLine(const char* format, Numbers... numbers) {
  char line[160];
  snprintf(line, sizeof line, format, double(numbers)...);
  return line;
}

bool writeGlm(const std::string& path, const Model& m) {
  std::string out;
  out.reserve(triangleCount(m) * 3 * 80 + 1024);
  if (m.noCelShading) out += "nincscellshading\n";
  for (size_t k = 0; k < m.parts.size(); k++) {
    const Part& part = m.parts[k];
    for (const std::string& s : part.material) out += s + "\n";
    const std::string stem = "float " + m.name + "_" + std::to_string(k + 1);
    addArray(out, stem + "_coords", part, [](const Vertex& v) {
      return arrayLine("%.4f, %.4f, %.4f,\n", tidy(v.p.x, 5e-5f), tidy(v.p.y, 5e-5f), tidy(v.p.z, 5e-5f));
    });
    addArray(out, stem + "_normals", part, [](const Vertex& v) {
      // Normals are stored a little shorter than unit length: the cel ramp
      // is addressed by the eye-space normal's z with wrap-around, and a
      // surface facing the viewer head-on (z = 1) would wrap to the ramp's
      // dark first texel; at 0.98 it stays on the bright end.
      Vec3 n = normalize(v.n) * 0.98f;
      return arrayLine("%.3f, %.3f, %.3f,\n", tidy(n.x, 5e-4f), tidy(n.y, 5e-4f), tidy(n.z, 5e-4f));
    });
    addArray(out, stem + "_texcoords", part, [](const Vertex& v) {
      return arrayLine("%.4f, %.4f,\n", tidy(v.u, 5e-5f), tidy(v.v, 5e-5f));
    });
  }
  return writeBytes(path, std::vector<uint8_t>(out.begin(), out.end()));
}
