// The web side's OpenGL 1.x layer over WebGL 2: what the engine draws with on
// the desktop (immediate mode, two matrix stacks, client arrays and buffers,
// two texture units with the default modulate, 1D textures, the alpha test,
// polygons drawn as outlines with wide lines, copies of the screen into
// textures) done with two small shader programs. Only what the engine calls
// is here, with the desktop meaning of each call.
//
// Immediate-mode primitives are gathered into one batch until the state
// changes, so that the orbit scene's 28,672 particle slivers or the ground's
// quads go out in one draw call each. Outlines (polygon mode GL_LINE) become
// screen-space quads of the line width around every edge of every front face,
// one instance per triangle, read straight from the part's position buffer.
#include <GLES3/gl3.h>
#include "platform/gl_web_api.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Desktop names that the ES headers do not have.
constexpr GLenum DeskQuads = 0x0007;
constexpr GLenum DeskTexture1D = 0x0DE0;
constexpr GLenum DeskModelView = 0x1700, DeskProjection = 0x1701, DeskTextureMatrix = 0x1702;
constexpr GLenum DeskModelViewMatrix = 0x0BA6, DeskProjectionMatrix = 0x0BA7;
constexpr GLenum DeskAlphaTest = 0x0BC0, DeskLineSmooth = 0x0B20, DeskLighting = 0x0B50;
constexpr GLenum DeskIntensity = 0x8049, DeskLuminance = 0x1909;
constexpr GLenum DeskVertexArray = 0x8074, DeskNormalArray = 0x8075, DeskColorArray = 0x8076,
                 DeskTexCoordArray = 0x8078;
constexpr GLenum DeskLine = 0x1B01, DeskFill = 0x1B02, DeskPoint = 0x1B00;
constexpr GLenum DeskUnit0 = 0x84C0;
constexpr GLenum DeskStackOverflow = 0x0503, DeskStackUnderflow = 0x0504;
constexpr double Pi = 3.14159265358979323846;

// ---- Matrices (column-major, as OpenGL keeps them) ----------------------------------
struct Matrix {
  float m[16];
};
Matrix identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }
Matrix product(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  return r;
}

constexpr int StackDepth = 32;
struct MatrixStack {
  Matrix entries[StackDepth];
  int top;
};

// ---- Vertices of immediate mode: position, colour as bytes, a coordinate per unit.
struct StreamVertex {
  float x, y, z;
  uint8_t colour[4];
  float s0, t0, s1, t1;
};
static_assert(sizeof(StreamVertex) == 32, "the stream's layout is fixed in the attribute set-up");

struct ClientArray {
  bool enabled;
  int size;
  int stride;
  const void* pointer;   // an offset when `buffer` is not 0
  GLuint buffer;
};

struct TextureUnit {
  bool enabled1D, enabled2D;
  GLuint bound1D, bound2D;
  float s, t;            // the current coordinate
  ClientArray coordinates;
};

// What a texture holds beyond WebGL's own idea of it.
enum class Holds : uint8_t { Colour, Intensity, Luminance };

enum class BatchKind : uint8_t { None, Triangles, Lines, Outlines };

struct LayerState {
  bool ready;
  MatrixStack stacks[3];
  int matrixMode;
  float colour[4];
  TextureUnit units[2];
  int activeUnit, clientUnit;
  ClientArray vertices;
  GLuint arrayBuffer;
  bool alphaTest;
  int alphaFunc;          // index into AlphaFuncs
  float alphaReference;
  bool cullFace;
  GLenum cullMode;
  GLenum polygonMode;
  float lineWidth;
  int unpackAlignment;
  int viewport[4];
  GLenum error;
  // Immediate mode.
  bool inBegin;
  GLenum beginMode;
  std::vector<StreamVertex> primitive;   // since glBegin
  std::vector<StreamVertex> batch;       // whole primitives waiting for a draw
  BatchKind batchKind;
  std::vector<Holds> textureHolds;        // by WebGL texture name
  std::vector<uint8_t> convertScratch;
  // WebGL objects.
  // Programs by alpha test (0 off, else 1 + the function's index) and the
  // units' modes; made the first time a draw needs them.
  struct FillProgram {
    GLuint program;
    GLint mvp, tex0, tex1, alphaRef;
  } fillPrograms[9][5][5];
  struct OutlineProgram {
    GLuint program;
    GLint colour, alphaRef;
  } outlinePrograms[9];
  GLuint fillVao, outlineVao;
  GLuint streamBuffer, clientBuffer[3];
  std::vector<float> outlineScratch;     // the quads of one outline draw, in clip space
  // What each buffer holds, kept here too: outlines are placed from the
  // corners on the processor.
  std::vector<std::vector<float>> bufferCopies;
  size_t streamCapacity, streamOffset;
};
LayerState L;

const GLenum AlphaFuncs[8] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

void fail(GLenum error) {
  if (L.error == GL_NO_ERROR) L.error = error;
}

// ---- Shaders ----------------------------------------------------------------------------
// The fixed-function fragment path for two units in modulate mode. A unit's
// mode: 0 off, 1 a 2D texture, 2 a 1D texture (kept as one row), 3 a 2D
// texture holding intensity, 4 luminance.
const char* const FillVertexShader = R"(#version 300 es
in vec3 aPos;
in vec4 aColour;
in vec2 aTc0;
in vec2 aTc1;
uniform mat4 uMvp;
out vec4 vColour;
out vec2 vTc0;
out vec2 vTc1;
void main() {
  gl_Position = uMvp * vec4(aPos, 1.0);
  vColour = clamp(aColour, 0.0, 1.0);
  vTc0 = aTc0;
  vTc1 = aTc1;
}
)";

// Each combination of the texture units' modes and the alpha test gets a
// program of its own, with these as constants (MODE0, MODE1, ALPHA_TEST,
// defined ahead of this text): a software rasteriser runs every branch of a
// shader for every pixel, so the branches must go before it sees them.
const char* const FragmentCommon = R"(
precision highp float;
uniform float uAlphaRef;
out vec4 outColour;
bool alphaPasses(float a) {
  if (ALPHA_TEST == 0) return true;
  if (ALPHA_TEST == 1) return false;
  if (ALPHA_TEST == 2) return a < uAlphaRef;
  if (ALPHA_TEST == 3) return a == uAlphaRef;
  if (ALPHA_TEST == 4) return a <= uAlphaRef;
  if (ALPHA_TEST == 5) return a > uAlphaRef;
  if (ALPHA_TEST == 6) return a != uAlphaRef;
  if (ALPHA_TEST == 7) return a >= uAlphaRef;
  return true;
}
)";

const char* const FillFragmentShader = R"(
in vec4 vColour;
in vec2 vTc0;
in vec2 vTc1;
uniform sampler2D uTex0;
uniform sampler2D uTex1;
vec4 texel(sampler2D s, int mode, vec2 tc) {
  if (mode == 2) tc = vec2(tc.x, 0.5);
  vec4 t = texture(s, tc);
  if (mode == 3) t = t.rrrr;
  if (mode == 4) t = vec4(t.rrr, 1.0);
  return t;
}
void main() {
  vec4 c = vColour;
  if (MODE0 != 0) c *= texel(uTex0, MODE0, vTc0);
  if (MODE1 != 0) c *= texel(uTex1, MODE1, vTc1);
  if (!alphaPasses(c.a)) discard;
  outColour = c;
}
)";

// Outlines arrive already placed on screen (see outlineTriangles): the
// vertex shader passes them through.
const char* const OutlineVertexShader = R"(#version 300 es
in vec4 aClip;
void main() { gl_Position = aClip; }
)";

const char* const OutlineFragmentShader = R"(
uniform vec4 uColour;
void main() {
  if (!alphaPasses(uColour.a)) discard;
  outColour = uColour;
}
)";

// A shader or program that failed says why on the page's error console.
void reportFailure(GLuint object, bool program) {
  GLint ok = 0;
  program ? glGetProgramiv(object, GL_LINK_STATUS, &ok) : glGetShaderiv(object, GL_COMPILE_STATUS, &ok);
  if (ok) return;
  char log[1024] = "";
  program ? glGetProgramInfoLog(object, sizeof log, nullptr, log) : glGetShaderInfoLog(object, sizeof log, nullptr, log);
  fprintf(stderr, "web GL layer: %s: %s\n", program ? "program" : "shader", log);
}

GLuint compile(GLenum kind, const char* first, const char* second, const char* third) {
  const GLuint shader = glCreateShader(kind);
  const char* parts[3] = {first, second ? second : "", third ? third : ""};
  glShaderSource(shader, 3, parts, nullptr);
  glCompileShader(shader);
  reportFailure(shader, false);
  return shader;
}

GLuint link(const char* vertex, const char* fragment, const char* const* attributes, int attributeCount, int alphaTest,
           int mode0, int mode1) {
  char constants[160];
  snprintf(constants, sizeof constants, "#version 300 es\nconst int ALPHA_TEST = %d;\nconst int MODE0 = %d;\nconst int MODE1 = %d;\n",
           alphaTest, mode0, mode1);
  const GLuint program = glCreateProgram();
  glAttachShader(program, compile(GL_VERTEX_SHADER, vertex, nullptr, nullptr));
  glAttachShader(program, compile(GL_FRAGMENT_SHADER, constants, FragmentCommon, fragment));
  for (int i = 0; i < attributeCount; ++i) glBindAttribLocation(program, GLuint(i), attributes[i]);
  glLinkProgram(program);
  reportFailure(program, true);
  return program;
}

// Attribute locations of the fill program.
constexpr GLuint APos = 0, AColour = 1, ATc0 = 2, ATc1 = 3;
// And of the outline program.
constexpr GLuint AClip = 0;

void makeReady() {
  if (L.ready) return;
  L.ready = true;
  for (MatrixStack& s : L.stacks) s.entries[0] = identity();
  L.colour[0] = L.colour[1] = L.colour[2] = L.colour[3] = 1.0f;
  L.units[0].coordinates.size = L.units[1].coordinates.size = 4;
  L.vertices.size = 4;
  L.alphaFunc = 7;
  L.cullMode = GL_BACK;
  L.polygonMode = DeskFill;
  L.lineWidth = 1.0f;
  L.unpackAlignment = 4;
  L.error = GL_NO_ERROR;

  glGenVertexArrays(1, &L.fillVao);
  glGenVertexArrays(1, &L.outlineVao);
  glGenBuffers(1, &L.streamBuffer);
  glGenBuffers(3, L.clientBuffer);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

Matrix& current() {
  MatrixStack& s = L.stacks[L.matrixMode];
  return s.entries[s.top];
}
Matrix mvp() {
  const MatrixStack& p = L.stacks[1];
  const MatrixStack& m = L.stacks[0];
  return product(p.entries[p.top], m.entries[m.top]);
}

// ---- Textures -------------------------------------------------------------------------
// A unit's 2D binding lives on WebGL unit 2k, its 1D binding on 2k + 1, so
// that both stay bound as they do on the desktop.
GLenum webglUnit(int unit, bool oneD) { return GL_TEXTURE0 + GLenum(unit * 2 + (oneD ? 1 : 0)); }

Holds& holdsOf(GLuint name) {
  if (name >= L.textureHolds.size()) L.textureHolds.resize(name + 1, Holds::Colour);
  return L.textureHolds[name];
}

// The texture a 1D or 2D call of the active unit works on: made current on its WebGL unit.
bool selectTarget(GLenum target) {
  if (target != GL_TEXTURE_2D && target != DeskTexture1D) {
    fail(GL_INVALID_ENUM);
    return false;
  }
  glActiveTexture(webglUnit(L.activeUnit, target == DeskTexture1D));
  return true;
}
GLuint boundName(GLenum target) {
  const TextureUnit& u = L.units[L.activeUnit];
  return target == DeskTexture1D ? u.bound1D : u.bound2D;
}

// How a unit samples at draw time: its mode for the shader and the WebGL unit.
int unitMode(int unit, GLint* sampler) {
  const TextureUnit& u = L.units[unit];
  *sampler = GLint(unit * 2);
  if (u.enabled2D) {
    const Holds h = u.bound2D < L.textureHolds.size() ? L.textureHolds[u.bound2D] : Holds::Colour;
    return h == Holds::Intensity ? 3 : h == Holds::Luminance ? 4 : 1;
  }
  if (u.enabled1D) {
    *sampler = GLint(unit * 2 + 1);
    return 2;
  }
  return 0;
}

// Pixels of any format the engine uploads, as RGBA bytes (alpha 255 where
// the internal format has none).
const uint8_t* toRgba(int width, int height, GLenum format, GLenum type, const void* pixels, bool keepAlpha) {
  const int components = format == GL_RGBA ? 4 : format == GL_RGB ? 3 : format == DeskLuminance ? 1 : 0;
  if (components == 0 || (type != GL_UNSIGNED_BYTE && type != GL_FLOAT)) {
    fail(GL_INVALID_ENUM);
    return nullptr;
  }
  const size_t texels = size_t(width) * size_t(height);
  if (!pixels) {
    // Storage without pixels reads as zeros, as the desktop driver gives it
    // (the glow's captures are drawn over such textures before they are filled).
    L.convertScratch.assign(texels * 4, 0);
    if (!keepAlpha)
      for (size_t i = 3; i < L.convertScratch.size(); i += 4) L.convertScratch[i] = 255;
    return L.convertScratch.data();
  }
  L.convertScratch.assign(texels * 4, 255);
  const size_t elementSize = type == GL_FLOAT ? 4 : 1;
  const size_t rowBytes = size_t(width) * size_t(components) * elementSize;
  const size_t align = size_t(L.unpackAlignment);
  const size_t stride = (rowBytes + align - 1) / align * align;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(pixels) + stride * size_t(y);
    for (int x = 0; x < width; ++x) {
      uint8_t* out = &L.convertScratch[(size_t(y) * size_t(width) + size_t(x)) * 4];
      for (int c = 0; c < components; ++c) {
        uint8_t value;
        if (type == GL_FLOAT) {
          float f;
          memcpy(&f, row + (size_t(x) * size_t(components) + size_t(c)) * 4, 4);
          f = std::min(1.0f, std::max(0.0f, f));
          value = uint8_t(lrintf(f * 255.0f));
        } else {
          value = row[size_t(x) * size_t(components) + size_t(c)];
        }
        if (components == 1) {
          out[0] = out[1] = out[2] = value;
        } else if (c < 3 || keepAlpha) {
          out[c] = value;
        }
      }
    }
  }
  return L.convertScratch.data();
}

bool internalHasAlpha(int internalFormat) { return internalFormat == 4 || internalFormat == GL_RGBA; }

// ---- Drawing ---------------------------------------------------------------------------
int alphaTestCode() { return L.alphaTest ? 1 + L.alphaFunc : 0; }

void useFillProgram() {
  GLint s0 = 0, s1 = 2;
  const int mode0 = unitMode(0, &s0), mode1 = unitMode(1, &s1), alpha = alphaTestCode();
  LayerState::FillProgram& p = L.fillPrograms[alpha][mode0][mode1];
  if (p.program == 0) {
    const char* attributes[] = {"aPos", "aColour", "aTc0", "aTc1"};
    p.program = link(FillVertexShader, FillFragmentShader, attributes, 4, alpha, mode0, mode1);
    p.mvp = glGetUniformLocation(p.program, "uMvp");
    p.tex0 = glGetUniformLocation(p.program, "uTex0");
    p.tex1 = glGetUniformLocation(p.program, "uTex1");
    p.alphaRef = glGetUniformLocation(p.program, "uAlphaRef");
  }
  glUseProgram(p.program);
  glBindVertexArray(L.fillVao);
  const Matrix m = mvp();
  glUniformMatrix4fv(p.mvp, 1, GL_FALSE, m.m);
  glUniform1i(p.tex0, s0);
  glUniform1i(p.tex1, s1);
  glUniform1f(p.alphaRef, L.alphaReference);
}

void useOutlineProgram(const float colour[4]) {
  const int alpha = alphaTestCode();
  LayerState::OutlineProgram& p = L.outlinePrograms[alpha];
  if (p.program == 0) {
    const char* attributes[] = {"aClip"};
    p.program = link(OutlineVertexShader, OutlineFragmentShader, attributes, 1, alpha, 0, 0);
    p.colour = glGetUniformLocation(p.program, "uColour");
    p.alphaRef = glGetUniformLocation(p.program, "uAlphaRef");
  }
  glUseProgram(p.program);
  glBindVertexArray(L.outlineVao);
  glUniform4f(p.colour, colour[0], colour[1], colour[2], colour[3]);
  glUniform1f(p.alphaRef, L.alphaReference);
}

// Batches go one after another into one large buffer, each into bytes no
// earlier draw of the frame reads: writing over data a queued draw still
// needs would make the browser copy or wait. A full buffer is given up for a
// new one (the earlier draws keep the old storage) and filled from the start.
constexpr size_t StreamMinimum = size_t(8) << 20;
size_t uploadStream(const void* data, size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, L.streamBuffer);
  const size_t offset = (L.streamOffset + 63) & ~size_t(63);
  if (offset + bytes > L.streamCapacity) {
    L.streamCapacity = std::max(L.streamCapacity, std::max(bytes, StreamMinimum));
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(L.streamCapacity), nullptr, GL_STREAM_DRAW);
    L.streamOffset = bytes;
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data);
    return 0;
  }
  glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes), data);
  L.streamOffset = offset + bytes;
  return offset;
}

void streamAttributes(size_t offset) {
  const GLsizei stride = sizeof(StreamVertex);
  const auto at = [offset](size_t field) { return reinterpret_cast<void*>(offset + field); };
  glEnableVertexAttribArray(APos);
  glVertexAttribPointer(APos, 3, GL_FLOAT, GL_FALSE, stride, at(0));
  glEnableVertexAttribArray(AColour);
  glVertexAttribPointer(AColour, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(12));
  glEnableVertexAttribArray(ATc0);
  glVertexAttribPointer(ATc0, 2, GL_FLOAT, GL_FALSE, stride, at(16));
  glEnableVertexAttribArray(ATc1);
  glVertexAttribPointer(ATc1, 2, GL_FLOAT, GL_FALSE, stride, at(24));
}

int cullCode() {
  if (!L.cullFace) return 0;
  return L.cullMode == GL_BACK ? 1 : L.cullMode == GL_FRONT ? 2 : 3;
}

struct Clip {
  float x, y, z, w;
};
Clip toClip(const Matrix& m, const float* p) {
  return {m.m[0] * p[0] + m.m[4] * p[1] + m.m[8] * p[2] + m.m[12],
          m.m[1] * p[0] + m.m[5] * p[1] + m.m[9] * p[2] + m.m[13],
          m.m[2] * p[0] + m.m[6] * p[1] + m.m[10] * p[2] + m.m[14],
          m.m[3] * p[0] + m.m[7] * p[1] + m.m[11] * p[2] + m.m[15]};
}
Clip between(const Clip& a, const Clip& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// One edge as a quad of the line width across it, two triangles in clip
// space, cut at the near plane as a line is.
void outlineEdge(Clip a, Clip b, float halfWidth, float halfX, float halfY, std::vector<float>& out) {
  const float da = a.z + a.w, db = b.z + b.w;
  if (da < 0 && db < 0) return;
  if (da < 0) a = between(a, b, da / (da - db));
  if (db < 0) b = between(b, a, db / (db - da));
  const float ax = a.x / a.w, ay = a.y / a.w, bx = b.x / b.w, by = b.y / b.w;
  float dx = (bx - ax) * halfX, dy = (by - ay) * halfY;
  const float length = sqrtf(dx * dx + dy * dy);
  if (length > 1e-6f) dx /= length, dy /= length;
  else dx = 1, dy = 0;
  // Across the edge, in pixels, back to normalised device coordinates.
  const float ox = -dy * halfWidth / halfX, oy = dx * halfWidth / halfY;
  const float corners[4][4] = {{(ax - ox) * a.w, (ay - oy) * a.w, a.z, a.w},
                               {(ax + ox) * a.w, (ay + oy) * a.w, a.z, a.w},
                               {(bx + ox) * b.w, (by + oy) * b.w, b.z, b.w},
                               {(bx - ox) * b.w, (by - oy) * b.w, b.z, b.w}};
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int k : order) out.insert(out.end(), corners[k], corners[k] + 4);
}

// The outlines of `triangles` triangles, nine floats each (three corners):
// the edges of every face the culling keeps, as the desktop draws polygons
// in line mode. The faces are placed and culled here, once each, so that
// only the quads that show reach the browser's rasteriser.
void outlineTriangles(const float* corners, size_t triangles, const float colour[4]) {
  if (triangles == 0) return;
  const Matrix m = mvp();
  const int cull = cullCode();
  const float halfX = float(L.viewport[2]) / 2, halfY = float(L.viewport[3]) / 2, halfWidth = L.lineWidth / 2;
  std::vector<float>& out = L.outlineScratch;
  out.clear();
  for (size_t t = 0; t < triangles; ++t) {
    const float* p = corners + t * 9;
    const Clip c[3] = {toClip(m, p), toClip(m, p + 3), toClip(m, p + 6)};
    // The orientation in homogeneous coordinates: right for faces that cross
    // the plane of the eye too, where the projected corners would mislead.
    const float det = c[0].x * (c[1].y * c[2].w - c[2].y * c[1].w) - c[1].x * (c[0].y * c[2].w - c[2].y * c[0].w) +
                      c[2].x * (c[0].y * c[1].w - c[1].y * c[0].w);
    const bool front = det > 0;
    if ((front && (cull == 2 || cull == 3)) || (!front && (cull == 1 || cull == 3))) continue;
    for (int e = 0; e < 3; ++e) outlineEdge(c[e], c[(e + 1) % 3], halfWidth, halfX, halfY, out);
  }
  if (out.empty()) return;
  useOutlineProgram(colour);
  const size_t offset = uploadStream(out.data(), out.size() * sizeof(float));
  glEnableVertexAttribArray(AClip);
  glVertexAttribPointer(AClip, 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(offset));
  // The quads face either way on screen: WebGL's own culling must not see them.
  if (L.cullFace) glDisable(GL_CULL_FACE);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(out.size() / 4));
  if (L.cullFace) glEnable(GL_CULL_FACE);
  glBindVertexArray(0);
}

// A buffer's floats as the engine last gave them (WebGL 2 in a page cannot
// read a buffer back).
const std::vector<float>& bufferCopy(GLuint name) {
  if (name >= L.bufferCopies.size()) L.bufferCopies.resize(name + 1);
  return L.bufferCopies[name];
}

void flushBatch() {
  if (L.batch.empty()) return;
  const BatchKind kind = L.batchKind;
  if (kind == BatchKind::Outlines) {
    std::vector<float> corners(L.batch.size() * 3);
    for (size_t i = 0; i < L.batch.size(); ++i) {
      corners[i * 3] = L.batch[i].x, corners[i * 3 + 1] = L.batch[i].y, corners[i * 3 + 2] = L.batch[i].z;
    }
    const uint8_t* c = L.batch[0].colour;
    const float colour[4] = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
    outlineTriangles(corners.data(), L.batch.size() / 3, colour);
  } else {
    useFillProgram();
    streamAttributes(uploadStream(L.batch.data(), L.batch.size() * sizeof(StreamVertex)));
    glDrawArrays(kind == BatchKind::Lines ? GL_LINES : GL_TRIANGLES, 0, GLsizei(L.batch.size()));
    glBindVertexArray(0);
  }
  L.batch.clear();
  L.batchKind = BatchKind::None;
}

// Every call that changes what a draw means sends the waiting batch first.
void beforeChange() {
  makeReady();
  flushBatch();
}

uint8_t toByte(float f) { return uint8_t(lrintf(std::min(1.0f, std::max(0.0f, f)) * 255.0f)); }

void addVertex(float x, float y, float z) {
  if (!L.inBegin) return;
  StreamVertex v;
  v.x = x, v.y = y, v.z = z;
  for (int c = 0; c < 4; ++c) v.colour[c] = toByte(L.colour[c]);
  v.s0 = L.units[0].s, v.t0 = L.units[0].t, v.s1 = L.units[1].s, v.t1 = L.units[1].t;
  L.primitive.push_back(v);
}

void appendToBatch(BatchKind kind, const StreamVertex* v, size_t n) {
  if (L.batchKind != kind) {
    flushBatch();
    L.batchKind = kind;
  }
  L.batch.insert(L.batch.end(), v, v + n);
}

// ---- Client arrays at draw time ---------------------------------------------------
// Points a fill attribute at an array (a buffer's, or client memory copied
// into a buffer of the layer's own), or at a constant where it is off.
void arrayAttribute(GLuint location, const ClientArray& a, int first, int count, int slot, const float constant[4]) {
  if (!a.enabled) {
    glDisableVertexAttribArray(location);
    glVertexAttrib4f(location, constant[0], constant[1], constant[2], constant[3]);
    return;
  }
  glEnableVertexAttribArray(location);
  if (a.buffer != 0) {
    glBindBuffer(GL_ARRAY_BUFFER, a.buffer);
    glVertexAttribPointer(location, a.size, GL_FLOAT, GL_FALSE, a.stride, a.pointer);
    return;
  }
  const size_t stride = a.stride ? size_t(a.stride) : size_t(a.size) * 4;
  const size_t bytes = stride * size_t(first + count);
  glBindBuffer(GL_ARRAY_BUFFER, L.clientBuffer[slot]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), a.pointer, GL_STREAM_DRAW);
  glVertexAttribPointer(location, a.size, GL_FLOAT, GL_FALSE, GLsizei(stride), nullptr);
}
}  // namespace

// ---- The multitexture entry points as variables ----------------------------------------
void (*webGlActiveTextureARB)(GLenum) = webGlActiveTexture;
void (*webGlClientActiveTextureARB)(GLenum) = webGlClientActiveTexture;
void (*webGlMultiTexCoord1fARB)(GLenum, GLfloat) = webGlMultiTexCoord1f;
void (*webGlMultiTexCoord2fARB)(GLenum, GLfloat, GLfloat) = webGlMultiTexCoord2f;
void (*webGlMultiTexCoord1fvARB)(GLenum, const GLfloat*) = webGlMultiTexCoord1fv;
void (*webGlMultiTexCoord2fvARB)(GLenum, const GLfloat*) = webGlMultiTexCoord2fv;

// ---- Immediate mode ----------------------------------------------------------------------
void webGlBegin(unsigned mode) {
  makeReady();
  if (L.inBegin) {
    fail(GL_INVALID_OPERATION);
    return;
  }
  if (mode != GL_TRIANGLES && mode != DeskQuads && mode != GL_LINES) {
    fail(GL_INVALID_ENUM);
    return;
  }
  L.inBegin = true;
  L.beginMode = mode;
  L.primitive.clear();
}

void webGlEnd() {
  if (!L.inBegin) {
    fail(GL_INVALID_OPERATION);
    return;
  }
  L.inBegin = false;
  std::vector<StreamVertex>& p = L.primitive;
  if (L.beginMode == GL_LINES) {
    appendToBatch(BatchKind::Lines, p.data(), p.size() / 2 * 2);
    return;
  }
  const BatchKind kind = L.polygonMode == DeskLine ? BatchKind::Outlines : BatchKind::Triangles;
  if (L.beginMode == GL_TRIANGLES) {
    appendToBatch(kind, p.data(), p.size() / 3 * 3);
    return;
  }
  // Quads as two triangles each, in their own order of corners.
  for (size_t q = 0; q + 4 <= p.size(); q += 4) {
    const StreamVertex t[6] = {p[q], p[q + 1], p[q + 2], p[q], p[q + 2], p[q + 3]};
    appendToBatch(kind, t, 6);
  }
}

void webGlVertex2f(float x, float y) { addVertex(x, y, 0); }
void webGlVertex3f(float x, float y, float z) { addVertex(x, y, z); }
void webGlVertex3fv(const float* v) { addVertex(v[0], v[1], v[2]); }
void webGlColor3f(float r, float g, float b) { webGlColor4f(r, g, b, 1.0f); }
void webGlColor3fv(const float* c) { webGlColor4f(c[0], c[1], c[2], 1.0f); }
void webGlColor4f(float r, float g, float b, float a) {
  L.colour[0] = r, L.colour[1] = g, L.colour[2] = b, L.colour[3] = a;
}
void webGlTexCoord2f(float s, float t) { webGlMultiTexCoord2f(DeskUnit0, s, t); }
void webGlMultiTexCoord1f(unsigned unit, float s) { webGlMultiTexCoord2f(unit, s, 0.0f); }
void webGlMultiTexCoord2f(unsigned unit, float s, float t) {
  const unsigned k = unit - DeskUnit0;
  if (k > 1) {
    fail(GL_INVALID_ENUM);
    return;
  }
  L.units[k].s = s, L.units[k].t = t;
}
void webGlMultiTexCoord1fv(unsigned unit, const float* s) { webGlMultiTexCoord2f(unit, s[0], 0.0f); }
void webGlMultiTexCoord2fv(unsigned unit, const float* st) { webGlMultiTexCoord2f(unit, st[0], st[1]); }

// ---- Arrays and buffers -------------------------------------------------------------------
namespace {
ClientArray* clientArray(unsigned array) {
  if (array == DeskVertexArray) return &L.vertices;
  if (array == DeskTexCoordArray) return &L.units[L.clientUnit].coordinates;
  if (array == DeskColorArray || array == DeskNormalArray) return nullptr;  // the engine draws with neither
  fail(GL_INVALID_ENUM);
  return nullptr;
}
void setPointer(ClientArray& a, int size, unsigned type, int stride, const void* pointer) {
  if (type != GL_FLOAT) {
    fail(GL_INVALID_ENUM);
    return;
  }
  a.size = size, a.stride = stride, a.pointer = pointer, a.buffer = L.arrayBuffer;
}
}  // namespace

void webGlEnableClientState(unsigned array) {
  beforeChange();
  if (ClientArray* a = clientArray(array)) a->enabled = true;
}
void webGlDisableClientState(unsigned array) {
  beforeChange();
  if (ClientArray* a = clientArray(array)) a->enabled = false;
}
void webGlClientActiveTexture(unsigned unit) {
  if (unit - DeskUnit0 > 1) {
    fail(GL_INVALID_ENUM);
    return;
  }
  L.clientUnit = int(unit - DeskUnit0);
}
void webGlVertexPointer(int size, unsigned type, int stride, const void* pointer) {
  beforeChange();
  setPointer(L.vertices, size, type, stride, pointer);
}
void webGlTexCoordPointer(int size, unsigned type, int stride, const void* pointer) {
  beforeChange();
  setPointer(L.units[L.clientUnit].coordinates, size, type, stride, pointer);
}

void webGlDrawArrays(unsigned mode, int first, int count) {
  beforeChange();
  if (count <= 0 || !L.vertices.enabled) return;
  if (mode != GL_TRIANGLES && mode != GL_LINES) {
    fail(GL_INVALID_ENUM);
    return;
  }
  const ClientArray& v = L.vertices;
  if (L.polygonMode == DeskLine && mode == GL_TRIANGLES) {
    // Outlines are placed on the processor: they need the corners themselves.
    if (v.size != 3 || (v.stride != 0 && v.stride != 12)) {
      fail(GL_INVALID_OPERATION);
      return;
    }
    const size_t start = reinterpret_cast<size_t>(v.pointer) / sizeof(float) + size_t(first) * 3;
    if (v.buffer == 0) {
      outlineTriangles(static_cast<const float*>(v.pointer) + size_t(first) * 3, size_t(count) / 3, L.colour);
    } else {
      const std::vector<float>& copy = bufferCopy(v.buffer);
      const size_t available = copy.size() > start ? (copy.size() - start) / 9 : 0;
      outlineTriangles(copy.data() + start, std::min(size_t(count) / 3, available), L.colour);
    }
    return;
  }
  useFillProgram();
  const float origin[4] = {0, 0, 0, 1};
  arrayAttribute(APos, v, first, count, 0, origin);
  const float c0[4] = {L.units[0].s, L.units[0].t, 0, 1}, c1[4] = {L.units[1].s, L.units[1].t, 0, 1};
  arrayAttribute(ATc0, L.units[0].coordinates, first, count, 1, c0);
  arrayAttribute(ATc1, L.units[1].coordinates, first, count, 2, c1);
  glDisableVertexAttribArray(AColour);
  glVertexAttrib4f(AColour, L.colour[0], L.colour[1], L.colour[2], L.colour[3]);
  glDrawArrays(mode, first, count);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, L.arrayBuffer);
}

void webGlGenBuffers(int n, unsigned* names) {
  makeReady();
  glGenBuffers(n, names);
}
void webGlBindBuffer(unsigned target, unsigned name) {
  beforeChange();
  if (target != GL_ARRAY_BUFFER) {
    fail(GL_INVALID_ENUM);
    return;
  }
  L.arrayBuffer = name;
  glBindBuffer(GL_ARRAY_BUFFER, name);
}
void webGlBufferData(unsigned target, long bytes, const void* data, unsigned usage) {
  beforeChange();
  if (L.arrayBuffer >= L.bufferCopies.size()) L.bufferCopies.resize(L.arrayBuffer + 1);
  std::vector<float>& copy = L.bufferCopies[L.arrayBuffer];
  if (data) copy.assign(static_cast<const float*>(data), static_cast<const float*>(data) + size_t(bytes) / sizeof(float));
  else copy.assign(size_t(bytes) / sizeof(float), 0.0f);
  glBindBuffer(GL_ARRAY_BUFFER, L.arrayBuffer);
  glBufferData(target, GLsizeiptr(bytes), data, usage);
}
void webGlDeleteBuffers(int n, const unsigned* names) {
  beforeChange();
  for (int i = 0; i < n; ++i) {
    if (names[i] == L.arrayBuffer) L.arrayBuffer = 0;
    if (names[i] < L.bufferCopies.size()) L.bufferCopies[names[i]] = std::vector<float>();
  }
  glDeleteBuffers(n, names);
}

// ---- Matrices ----------------------------------------------------------------------------
void webGlMatrixMode(unsigned mode) {
  makeReady();
  if (mode == DeskModelView) L.matrixMode = 0;
  else if (mode == DeskProjection) L.matrixMode = 1;
  else if (mode == DeskTextureMatrix) L.matrixMode = 2;
  else fail(GL_INVALID_ENUM);
}
void webGlLoadIdentity() {
  beforeChange();
  current() = identity();
}
void webGlPushMatrix() {
  beforeChange();
  MatrixStack& s = L.stacks[L.matrixMode];
  if (s.top + 1 >= StackDepth) {
    fail(DeskStackOverflow);
    return;
  }
  s.entries[s.top + 1] = s.entries[s.top];
  ++s.top;
}
void webGlPopMatrix() {
  beforeChange();
  MatrixStack& s = L.stacks[L.matrixMode];
  if (s.top == 0) {
    fail(DeskStackUnderflow);
    return;
  }
  --s.top;
}
namespace {
void multiply(const Matrix& m) {
  beforeChange();
  current() = product(current(), m);
}
}  // namespace
void webGlRotatef(float degrees, float x, float y, float z) {
  const float length = sqrtf(x * x + y * y + z * z);
  if (length == 0.0f) return;
  x /= length, y /= length, z /= length;
  const float a = degrees * float(Pi / 180.0);
  const float c = cosf(a), s = sinf(a), k = 1.0f - c;
  Matrix r = {{x * x * k + c, y * x * k + z * s, x * z * k - y * s, 0,   // column 0
               x * y * k - z * s, y * y * k + c, y * z * k + x * s, 0,   // column 1
               x * z * k + y * s, y * z * k - x * s, z * z * k + c, 0,   // column 2
               0, 0, 0, 1}};
  multiply(r);
}
void webGlTranslatef(float x, float y, float z) {
  Matrix t = identity();
  t.m[12] = x, t.m[13] = y, t.m[14] = z;
  multiply(t);
}
void webGlOrtho(double l, double r, double b, double t, double n, double f) {
  Matrix o = identity();
  o.m[0] = float(2 / (r - l));
  o.m[5] = float(2 / (t - b));
  o.m[10] = float(-2 / (f - n));
  o.m[12] = float(-(r + l) / (r - l));
  o.m[13] = float(-(t + b) / (t - b));
  o.m[14] = float(-(f + n) / (f - n));
  multiply(o);
}
void webGluPerspective(double fovy, double aspect, double zNear, double zFar) {
  const double radians = fovy / 2 * Pi / 180;
  const double deltaZ = zFar - zNear, sine = sin(radians);
  if (deltaZ == 0 || sine == 0 || aspect == 0) return;
  const double cotangent = cos(radians) / sine;
  Matrix p = identity();
  p.m[0] = float(cotangent / aspect);
  p.m[5] = float(cotangent);
  p.m[10] = float(-(zFar + zNear) / deltaZ);
  p.m[11] = -1;
  p.m[14] = float(-2 * zNear * zFar / deltaZ);
  p.m[15] = 0;
  multiply(p);
}
void webGlGetFloatv(unsigned name, float* values) {
  makeReady();
  const int stack = name == DeskModelViewMatrix ? 0 : name == DeskProjectionMatrix ? 1 : -1;
  if (stack < 0) {
    fail(GL_INVALID_ENUM);
    return;
  }
  const MatrixStack& s = L.stacks[stack];
  memcpy(values, s.entries[s.top].m, sizeof(float) * 16);
}

// ---- State -------------------------------------------------------------------------------
namespace {
void setCapability(unsigned capability, bool on) {
  beforeChange();
  TextureUnit& u = L.units[L.activeUnit];
  switch (capability) {
    case DeskTexture1D: u.enabled1D = on; break;
    case GL_TEXTURE_2D: u.enabled2D = on; break;
    case DeskAlphaTest: L.alphaTest = on; break;
    case GL_CULL_FACE:
      L.cullFace = on;
      on ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
      break;
    case GL_BLEND:
    case GL_DEPTH_TEST: on ? glEnable(capability) : glDisable(capability); break;
    // Smoothed lines: the outline quads stand in for them; no lighting is used.
    case DeskLineSmooth:
    case DeskLighting: break;
    default: fail(GL_INVALID_ENUM);
  }
}
}  // namespace
void webGlEnable(unsigned capability) { setCapability(capability, true); }
void webGlDisable(unsigned capability) { setCapability(capability, false); }

void webGlActiveTexture(unsigned unit) {
  beforeChange();
  if (unit - DeskUnit0 > 1) {
    fail(GL_INVALID_ENUM);
    return;
  }
  L.activeUnit = int(unit - DeskUnit0);
}
void webGlAlphaFunc(unsigned func, float reference) {
  beforeChange();
  for (int i = 0; i < 8; ++i)
    if (AlphaFuncs[i] == func) {
      L.alphaFunc = i;
      L.alphaReference = std::min(1.0f, std::max(0.0f, reference));
      return;
    }
  fail(GL_INVALID_ENUM);
}
void webGlBlendFunc(unsigned source, unsigned destination) {
  beforeChange();
  glBlendFunc(source, destination);
}
void webGlDepthFunc(unsigned func) {
  beforeChange();
  glDepthFunc(func);
}
void webGlCullFace(unsigned face) {
  beforeChange();
  L.cullMode = face;
  glCullFace(face);
}
void webGlPolygonMode(unsigned face, unsigned mode) {
  beforeChange();
  // The engine sets both faces alike; the front face's mode rules.
  if (mode != DeskLine && mode != DeskFill && mode != DeskPoint) {
    fail(GL_INVALID_ENUM);
    return;
  }
  if (face == GL_FRONT || face == GL_FRONT_AND_BACK) L.polygonMode = mode == DeskPoint ? DeskFill : mode;
}
void webGlLineWidth(float width) {
  beforeChange();
  if (width <= 0) {
    fail(GL_INVALID_VALUE);
    return;
  }
  L.lineWidth = width;
}
void webGlShadeModel(unsigned) {}
void webGlHint(unsigned, unsigned) {}
void webGlViewport(int x, int y, int width, int height) {
  beforeChange();
  L.viewport[0] = x, L.viewport[1] = y, L.viewport[2] = width, L.viewport[3] = height;
  glViewport(x, y, width, height);
}
void webGlClear(unsigned mask) {
  beforeChange();
  glClear(mask);
}
void webGlClearColor(float r, float g, float b, float a) {
  beforeChange();
  glClearColor(r, g, b, a);
}
void webGlClearDepth(double depth) {
  beforeChange();
  glClearDepthf(float(depth));
}
void webGlPixelStorei(unsigned name, int value) {
  makeReady();
  if (name == GL_UNPACK_ALIGNMENT && (value == 1 || value == 2 || value == 4 || value == 8)) {
    L.unpackAlignment = value;
    return;
  }
  if (name == GL_PACK_ALIGNMENT) {
    glPixelStorei(name, value);
    return;
  }
  fail(GL_INVALID_ENUM);
}
void webGlGetIntegerv(unsigned name, int* values) {
  makeReady();
  if (name == GL_UNPACK_ALIGNMENT) {
    values[0] = L.unpackAlignment;
    return;
  }
  glGetIntegerv(name, values);
}
const unsigned char* webGlGetString(unsigned name) {
  makeReady();
  static char version[160];
  if (name == GL_VERSION) {
    // The desktop version whose drawing the layer gives the engine over the
    // browser's WebGL 2 (itself OpenGL ES 3.0): 2.1, the last with the fixed
    // functions the engine draws with.
    const char* webgl = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    snprintf(version, sizeof version, "2.1 (%s)", webgl ? webgl : "WebGL");
    return reinterpret_cast<const unsigned char*>(version);
  }
  return glGetString(name);
}
unsigned webGlGetError() {
  makeReady();
  if (L.error != GL_NO_ERROR) {
    const GLenum e = L.error;
    L.error = GL_NO_ERROR;
    return e;
  }
  return glGetError();
}

// ---- Textures ------------------------------------------------------------------------
void webGlGenTextures(int n, unsigned* names) {
  makeReady();
  glGenTextures(n, names);
  for (int i = 0; i < n; ++i) holdsOf(names[i]) = Holds::Colour;
}
void webGlDeleteTextures(int n, const unsigned* names) {
  beforeChange();
  for (int i = 0; i < n; ++i)
    for (TextureUnit& u : L.units) {
      if (u.bound1D == names[i]) u.bound1D = 0;
      if (u.bound2D == names[i]) u.bound2D = 0;
    }
  glDeleteTextures(n, names);
}
unsigned char webGlIsTexture(unsigned name) {
  makeReady();
  return glIsTexture(name);
}
void webGlBindTexture(unsigned target, unsigned name) {
  beforeChange();
  if (!selectTarget(target)) return;
  TextureUnit& u = L.units[L.activeUnit];
  (target == DeskTexture1D ? u.bound1D : u.bound2D) = name;
  glBindTexture(GL_TEXTURE_2D, name);
}
void webGlTexParameteri(unsigned target, unsigned name, int value) {
  beforeChange();
  if (!selectTarget(target)) return;
  // A 1D texture is one row: it never wraps across rows.
  if (target == DeskTexture1D && name == GL_TEXTURE_WRAP_T) return;
  glTexParameteri(GL_TEXTURE_2D, name, value);
}
void webGlTexImage1D(unsigned target, int level, int internalFormat, int width, int border, unsigned format,
                     unsigned type, const void* pixels) {
  webGlTexImage2D(target, level, internalFormat, width, 1, border, format, type, pixels);
}
void webGlTexImage2D(unsigned target, int level, int internalFormat, int width, int height, int border,
                     unsigned format, unsigned type, const void* pixels) {
  beforeChange();
  if (!selectTarget(target)) return;
  if (border != 0 || width < 0 || height < 0) {
    fail(GL_INVALID_VALUE);
    return;
  }
  const uint8_t* rgba = toRgba(width, height, format, type, pixels, internalHasAlpha(internalFormat));
  if (!rgba) return;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  holdsOf(boundName(target)) = internalFormat == DeskLuminance || internalFormat == 1 ? Holds::Luminance : Holds::Colour;
  // The ramp wraps along its one row only.
  if (target == DeskTexture1D) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
void webGlCopyTexImage2D(unsigned target, int level, unsigned internalFormat, int x, int y, int width, int height,
                         int border) {
  beforeChange();
  if (target != GL_TEXTURE_2D || !selectTarget(target)) return;
  // The page's drawing buffer has no alpha, as the programs' windows have
  // none: every format is copied as RGB, and intensity and luminance are
  // read from its red channel as OpenGL reads them.
  glCopyTexImage2D(GL_TEXTURE_2D, level, GL_RGB, x, y, width, height, border);
  holdsOf(boundName(target)) = internalFormat == DeskIntensity ? Holds::Intensity
                               : internalFormat == DeskLuminance ? Holds::Luminance
                                                                 : Holds::Colour;
}

void webGlFlush() {
  makeReady();
  flushBatch();
}
