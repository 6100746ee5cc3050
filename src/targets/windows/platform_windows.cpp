// Windows side of the platform seam: console text attributes and code page
// 852, the C library clock, wglGetProcAddress for the extensions and the swap
// interval, the pointer held at the screen centre, backslash paths.
#include "platform/platform.h"
#include "platform/gl_api.h"
#include "base/base.h"
#include "base/encoding.h"
#include "targets/windows/pointer_centre.h"
#include "targets/windows/extension_lookup.h"
#include <cstdio>
#include <cstring>
#include <ctime>

#ifndef ZEPT_AMD
#define ZEPT_AMD 0
#endif

PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
PFNGLMULTITEXCOORD1FARBPROC glMultiTexCoord1fARB;
PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB;
PFNGLMULTITEXCOORD1FVARBPROC glMultiTexCoord1fvARB;
PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB;
PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;
PFNGLGENBUFFERSARBPROC glGenBuffersARB;
PFNGLBINDBUFFERARBPROC glBindBufferARB;
PFNGLBUFFERDATAARBPROC glBufferDataARB;
PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB;

namespace {
template <typename Pointer>
void lookUp(Pointer* entry, const char* name) {
  *entry = reinterpret_cast<Pointer>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

bool extensionListed(const char* name) {
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return extensions && strstr(extensions, name);
}

double clockMilliseconds() { return double(clock()) * 1000.0 / CLOCKS_PER_SEC; }
}  // namespace

const char* platformBuildTag() { return ZEPT_AMD ? "AMD_3DNow!" : "win_i386_32bit"; }

// The Windows heap keeps freed blocks for reuse by itself.
void platformKeepFreedMemory() {}

// Committed pages read as zero and become resident when first written.
void* platformAllocateZeroed(size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void platformFreeZeroed(void* block, size_t) {
  if (block) VirtualFree(block, 0, MEM_RELEASE);
}

void platformSetConsoleColour(int colourCode) {
  WORD attribute = 0x07;
  switch (colourCode) {
    case ColourLabel: attribute = 0x0F; break;
    case ColourText: attribute = 0x07; break;
    case ColourError: attribute = 0x0C; break;
    case ColourOk: attribute = 0x02; break;
    default: break;
  }
  // Texts already buffered must reach the console in the colour they were written in.
  fflush(stdout);
  SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), attribute);
}

void platformWriteText(const char* text) { fputs(encodeText(text, TextEncoding::Cp852).c_str(), stdout); }

void platformWriteBytes(const char* bytes) { fputs(bytes, stdout); }

double platformSeconds() { return clockMilliseconds() / 1000.0; }

double platformFrameClockNow() { return clockMilliseconds(); }
double platformFrameClockUnitsPerSecond() { return 1000.0; }
double platformFrameClockFirstOffset() { return 800.0; }
bool platformFrameClockIsUnset(double lastMeasureTime) { return lastMeasureTime <= 0.0; }

float platformDemoSeconds() { return float(clockMilliseconds() / 1000.0); }

ExtensionsFound platformFindExtensions() {
  return findListedExtensions(extensionListed("GL_ARB_multitexture"), extensionListed("GL_ARB_vertex_buffer_object"),
                       [](const char* name) { return reinterpret_cast<void*>(wglGetProcAddress(name)); });
}

void platformSetSwapInterval(int interval) {
  if (!extensionListed("WGL_EXT_swap_control")) return;
  typedef BOOL(WINAPI * SwapIntervalProc)(int);
  SwapIntervalProc swapInterval = nullptr;
  lookUp(&swapInterval, "wglSwapIntervalEXT");
  if (entryPointFound(reinterpret_cast<void*>(swapInterval))) swapInterval(interval);
}

const char* platformVersionText(const char* version) {
  static char text[96];
  if (!version) return " Ismeretlen OpenGL verzio";
  snprintf(text, sizeof text, " Az OpenGL verzioja %c%c%c", version[0], version[1], version[2]);
  return text;
}

void platformStopMusic() {}  // the sound device closes with the process

bool platformPointerTurn(int x, int y, int screenWidth, int screenHeight, PlatformPointerTurn* turn) {
  if (!centredPointerTurn(x, y, screenWidth, screenHeight, turn)) return false;
  // Screen coordinates: the window's centre only when its client area starts
  // at the screen's origin, as it does in full screen.
  SetCursorPos(screenWidth / 2, screenHeight / 2);
  return true;
}

bool platformDefersShadeWork() { return false; }
void platformFrameStart(void (*)()) {}
bool platformFrameDrawn() { return true; }

// The C library's exit flushes the console and the log file; the window and
// the OpenGL context go with the process.
void platformExit(int status) { exit(status); }

void platformPath(const char* slashPath, char* out, int outSize) {
  snprintf(out, size_t(outSize), "%s", slashPath);
  for (char* c = out; *c; ++c)
    if (*c == '/') *c = '\\';
}

void platformOpenPathFixup(char*) {}
