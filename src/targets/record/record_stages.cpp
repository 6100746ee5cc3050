// --stages: the frame of a kept still, saved at the boundaries of its stages
// as well as finished. The frame code stays as it is: the recorder stands
// between the engine and OpenGL at the two calls that close a stage, the
// texture copy (screen copy, glow capture) and the texture bind (the
// composite's glow layers), reads the picture there and passes the call on.
// In every other frame, and without --stages, the two calls go straight through.
//
// What it saves beside <still>.png (the finished frame):
//   <still>-1-scene.png    the window when the scene square is drawn, just
//                          before the screen copy takes it
//   <still>-2-copy.png     the screen-copy texture the copy filled
//   <still>-3-copies.png   the window after the composite's three added copies,
//                          before its glow layers
//   <still>-4-glow-N.png   the glow layers the composite then adds, newest (1)
//                          first, at their stored size (a few pixels a side)
//   <still>-stages.txt     the wall-clock cost of each stage in milliseconds
// Each boundary waits for the driver (glFinish) so that the costs belong to
// their stage; the time spent reading pictures back is left out.
#include "targets/record/record.h"
#include "platform/gl_api.h"
#include "assets/assets.h"
#include "render/render.h"
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace {
using CopyTexImage = void (*)(GLenum, GLint, GLenum, GLint, GLint, GLsizei, GLsizei, GLint);
using BindTexture = void (*)(GLenum, GLuint);

template <typename Function>
Function driverEntry(const char* name) {
  // The next definition after this program's own: the OpenGL library's.
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;   // bottom row first
};

struct StageTapRecord {
  bool armed = false;
  double seconds = 0;          // the still's moment, which names the files
  GLuint bound2D = 0;          // the 2D texture of the active unit, as last bound
  bool screenCopied = false;
  Picture scene, copy, copies;
  std::vector<Picture> layers;
  bool layersOpen = false;     // ring binds seen since the last glow capture
  double pausedSeconds = 0;    // spent reading back, left out of the costs
  std::vector<std::pair<const char*, double>> marks;   // stage end, in frame seconds
};
StageTapRecord Tap;

bool isRingTexture(GLuint name) {
  for (int i = 0; i < GlowRingSize; ++i)
    if (name != 0 && RenderTextures[i] == name) return true;
  return false;
}

// Ends a stage: the driver's work done, the time since the frame start noted.
void mark(const char* stage) {
  glFinish();
  Tap.marks.push_back({stage, wallSeconds() - VirtualClock.frameStartWall - Tap.pausedSeconds});
}

// A readback, timed so that its cost counts for no stage.
template <typename Read>
void untimed(Read read) {
  const double start = wallSeconds();
  read();
  Tap.pausedSeconds += wallSeconds() - start;
}

Picture readWindow() {
  Picture p;
  p.width = Recording.width;
  p.height = Recording.height;
  p.rgba.resize(size_t(p.width) * size_t(p.height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  return p;
}

// The bound 2D texture as its pixels. An intensity texture (the glow ring's
// usual format) reads back in red alone; it is shown grey, as it is added.
Picture readBoundTexture() {
  Picture p;
  GLint format = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &p.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &p.height);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  p.rgba.resize(size_t(p.width) * size_t(p.height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  if (format == GL_INTENSITY || format == GL_INTENSITY8)
    for (size_t i = 0; i < p.rgba.size(); i += 4) p.rgba[i + 1] = p.rgba[i + 2] = p.rgba[i];
  return p;
}

void save(const Picture& p, const std::string& suffix) {
  const std::string path = stillPath(Tap.seconds, suffix.c_str());
  if (p.width > 0 && !writePng(path, p.rgba.data(), p.width, p.height))
    failRecording("cannot write " + path + ": " + writeProblem(path, errno));
}
}  // namespace

void armStageTap(uint64_t frame, bool recorded) {
  Tap = StageTapRecord();
  Tap.armed = recorded && Recording.stages && stillMoment(frame, Tap.seconds);
}

void finishStageTap() {
  if (!Tap.armed) return;
  Tap.armed = false;
  mark("glow layers, restore");
  save(Tap.scene, "-1-scene.png");
  save(Tap.copy, "-2-copy.png");
  save(Tap.copies, "-3-copies.png");
  for (size_t i = 0; i < Tap.layers.size(); ++i) save(Tap.layers[i], "-4-glow-" + std::to_string(i + 1) + ".png");
  const std::string path = stillPath(Tap.seconds, "-stages.txt");
  FILE* f = fopen(path.c_str(), "w");
  if (!f) failRecording("cannot write " + path + ": " + writeProblem(path, errno));
  fprintf(f, "# stage, wall-clock milliseconds (%dx%d, %d frames per second)\n", Recording.width,
          Recording.height, Recording.fps);
  double previous = 0;
  for (const auto& [stage, at] : Tap.marks) {
    fprintf(f, "%-24s %8.2f\n", stage, (at - previous) * 1000.0);
    previous = at;
  }
  fprintf(f, "%-24s %8.2f\n", "frame", previous * 1000.0);
  const bool written = !ferror(f);
  if (fclose(f) != 0 || !written) {
    const int error = errno;
    unlink(path.c_str());
    failRecording("cannot write " + path + ": " + writeProblem(path, error));
  }
}

extern "C" void glBindTexture(GLenum target, GLuint texture) {
  static const BindTexture bind = driverEntry<BindTexture>("glBindTexture");
  bind(target, texture);
  if (!Tap.armed || target != GL_TEXTURE_2D) return;
  Tap.bound2D = texture;
  // After the screen copy a ring texture is bound by the glow capture (a copy
  // into it follows) and by the composite, once per glow layer, after its
  // three copies are drawn.
  if (!Tap.screenCopied || !isRingTexture(texture)) return;
  if (!Tap.layersOpen) {
    mark("composite copies");
    untimed([] { Tap.copies = readWindow(); });
    Tap.layersOpen = true;
  }
  untimed([] { Tap.layers.push_back(readBoundTexture()); });
}

extern "C" void glCopyTexImage2D(GLenum target, GLint level, GLenum format, GLint x, GLint y, GLsizei width,
                                 GLsizei height, GLint border) {
  static const CopyTexImage copy = driverEntry<CopyTexImage>("glCopyTexImage2D");
  const bool screenCopy = Tap.armed && !Tap.screenCopied && Tap.bound2D == RenderTextures[ScreenCopyEntry];
  if (screenCopy) {
    mark("scene square");
    untimed([] { Tap.scene = readWindow(); });
  }
  copy(target, level, format, x, y, width, height, border);
  if (!Tap.armed) return;
  if (screenCopy) {
    Tap.screenCopied = true;
    mark("screen copy");
    untimed([] { Tap.copy = readBoundTexture(); });
  } else if (Tap.screenCopied && isRingTexture(Tap.bound2D)) {
    // That ring bind was the capture's, not a layer of the composite: what
    // it took for the composite is dropped, its mark included.
    if (!Tap.marks.empty() && std::string(Tap.marks.back().first) == "composite copies") Tap.marks.pop_back();
    Tap.layers.clear();
    Tap.layersOpen = false;
    Tap.copies = Picture();
    mark("glow capture");
  }
}
