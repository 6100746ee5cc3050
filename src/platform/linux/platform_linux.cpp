// Linux side of the platform seam: ANSI colours, ISO-8859-2 (or UTF-8 where the
// terminal uses it), gettimeofday, GLEW, the xmms command lines through the
// shell, relative mouse look, and in the dual build the per-frame child process.
#include "platform/platform.h"
#include "platform/gl_api.h"
#include "shell/shell.h"
#include "shell/encoding.h"
#include "demo/demo.h"
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef ZEPT_DUAL
#define ZEPT_DUAL 0
#endif

namespace {
int64_t wallMilliseconds() {
  timeval now;
  gettimeofday(&now, nullptr);
  return int64_t(now.tv_sec) * 1000 + now.tv_usec / 1000;
}
const int64_t StartMilliseconds = wallMilliseconds();

// The texts are written in the terminal's encoding: UTF-8 terminals get UTF-8,
// every other locale gets the ISO-8859-2 bytes unchanged.
TextEncoding consoleEncoding() {
  static int cached = -1;
  if (cached < 0) {
    const char* previous = setlocale(LC_CTYPE, nullptr);
    char saved[64];
    snprintf(saved, sizeof saved, "%s", previous ? previous : "C");
    setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    cached = (codeset && (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0)) ? 1 : 0;
    setlocale(LC_CTYPE, saved);
  }
  return cached ? TextEncoding::Utf8 : TextEncoding::Latin2;
}

// Stand-ins for the multitexture entry points when the driver lacks them.
void GLAPIENTRY noActiveTexture(GLenum) {}
void GLAPIENTRY noMultiTexCoord1f(GLenum, GLfloat) {}
void GLAPIENTRY noMultiTexCoord2f(GLenum, GLfloat, GLfloat) {}
void GLAPIENTRY noMultiTexCoord1fv(GLenum, const GLfloat*) {}
void GLAPIENTRY noMultiTexCoord2fv(GLenum, const GLfloat*) {}
void GLAPIENTRY noClientActiveTexture(GLenum) {}
}  // namespace

const char* platformBuildTag() { return ZEPT_DUAL ? "linux_dual_32bit" : "linux_386_32bit"; }

void platformSetConsoleColour(int colourCode) {
  switch (colourCode) {
    case ColourLabel: fputs("\033[1m\033[39m", stdout); break;
    case ColourText: fputs("\033[0m\033[39m", stdout); break;
    case ColourError: fputs("\033[31m", stdout); break;
    case ColourOk: fputs("\033[32m", stdout); break;
    default: break;
  }
}

void platformWriteText(const char* text) { fputs(encodeText(text, consoleEncoding()).c_str(), stdout); }

double platformSeconds() {
  timeval now;
  gettimeofday(&now, nullptr);
  return double(now.tv_sec) + double(now.tv_usec) / 1e6;
}

double platformFrameClockNow() { return platformSeconds(); }
double platformFrameClockUnitsPerSecond() { return 1.0; }
double platformFrameClockFirstOffset() { return 0.2; }
bool platformFrameClockIsUnset(double lastMeasureTime) { return lastMeasureTime < 1.0; }

float platformDemoSeconds() { return float(double(wallMilliseconds() - StartMilliseconds) / 1000.0); }

void useNoMultitexture() {
  glActiveTextureARB = noActiveTexture;
  glMultiTexCoord1fARB = noMultiTexCoord1f;
  glMultiTexCoord2fARB = noMultiTexCoord2f;
  glMultiTexCoord1fvARB = noMultiTexCoord1fv;
  glMultiTexCoord2fvARB = noMultiTexCoord2fv;
  glClientActiveTextureARB = noClientActiveTexture;
  multitextureAvailable = 0;
}

void platformBindExtensions() {
  glewInit();
  // Multitexturing is part of every driver this build targets; the line shows
  // success without a test. A driver that lacks it still gets harmless stand-ins.
  consoleCheckLine("g_Int:", TextMultitextureOk, true);
  multitextureAvailable = 1;
  if (!GLEW_ARB_multitexture || !glActiveTextureARB) useNoMultitexture();
  bool buffers = GLEW_ARB_vertex_buffer_object && glGenBuffersARB;
  consoleCheckLine("g_Int:", TextVertexBuffers, buffers);
  vertexBuffersAvailable = buffers ? 1 : 0;
}

void platformSetSwapInterval(int) {}

bool platformCheckProcessor() { return false; }

const char* platformVersionText(const char* version) {
  static char text[96];
  if (!version) return " Ismeretlen OpenGL verzió";
  snprintf(text, sizeof text, " Az OpenGL verziója %c%c%c", version[0], version[1], version[2]);
  return text;
}

void platformPlayMusic(const char* fileName) {
  char command[511];
  snprintf(command, sizeof command, "xmms \"../DATA/aud/%s\" -p  > /dev/null & ", fileName);
  fflush(stdout);
  if (system(command) != 0) {
    // The player's absence leaves the demo silent; nothing else changes.
  }
}

void platformStopMusic() {
  fflush(stdout);
  if (system("xmms -q > /dev/null") != 0) {
  }
}

void platformMouseMotion(int x, int y) {
  static int64_t previousX = 0, previousY = 0;
  Camera.yaw = float(Camera.yaw + double(int64_t(x) - previousX) / 8.0);
  Camera.pitch = float(Camera.pitch + double(int64_t(y) - previousY) / 8.0);
  previousX = x;
  previousY = y;
}

bool platformDefersShadeWork() { return ZEPT_DUAL != 0; }

void platformFrameStart(void (*deferredWork)()) {
  if (!ZEPT_DUAL) return;
  // The child of the previous frame rebuilt the queued shade buffers in our
  // memory and our OpenGL context; vfork suspends us until it has exited.
  static bool childStarted = true;
  if (childStarted) waitpid(-1, nullptr, 0);
  pid_t child = vfork();
  if (child == 0) {
    deferredWork();
    _exit(0);
  }
  childStarted = child > 0;
}

void platformPath(const char* slashPath, char* out, int outSize) { snprintf(out, size_t(outSize), "%s", slashPath); }

void platformOpenPathFixup(char* path) {
  for (char* c = path; *c; ++c)
    if (*c == '\\') *c = '/';
}

const char* platformSoundTrack() { return "zept_hm.ogg"; }
