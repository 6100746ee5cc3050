// The one seam between the portable engine and a target. Portable code never
// asks which platform it runs on: it calls these free functions, and the build
// links the side that matches the target (targets/linux, targets/windows, or
// a headless side such as the recorder's). Window-system calls live apart, in
// window.h, so that a program without a window replaces them as one unit.
#pragma once
#include <cstddef>
#include <cstdint>

// Build identity: the word in brackets of the engine line ("linux_386_32bit", ...).
const char* platformBuildTag();

// Called first at start-up: settles how the process's memory allocator hands
// back freed memory. The driver allocates and frees large blocks every frame;
// where the allocator would return them to the system and take them back
// (a page fault per page, every frame), the side keeps them for reuse.
void platformKeepFreedMemory();

// Large zero-filled blocks straight from the system (the triangle pool's
// pages). A page of such a block costs resident memory only once written;
// calloc cannot promise that once the allocator keeps freed memory, as it
// then clears recycled heap for every block. Null when none can be had.
void* platformAllocateZeroed(size_t bytes);
void platformFreeZeroed(void* block, size_t bytes);

// Console: switch the colour (codes of ConsoleColour) and write text. The
// engine's own texts (held as UTF-8 in the source) are put into the console's
// code page by the side; text from elsewhere (the driver's names) goes out
// byte for byte. All three share one buffered stream, so they stay in order.
void platformSetConsoleColour(int colourCode);
void platformWriteText(const char* engineText);
void platformWriteBytes(const char* bytes);

// Seconds since an arbitrary origin, wall clock, as the target measures it.
double platformSeconds();

// The frame clock's own time unit and first-measurement offset differ between
// targets (milliseconds from the processor clock on Windows, wall-clock seconds
// on Linux); these three keep that difference out of the frame code.
double platformFrameClockNow();          // in the target's unit
double platformFrameClockUnitsPerSecond();
double platformFrameClockFirstOffset();  // subtracted when the first measurement has no previous time
bool platformFrameClockIsUnset(double lastMeasureTime);

// The demo's time base: seconds since program start, millisecond resolution.
float platformDemoSeconds();

// Extension binding: makes the entry points of the two extensions callable
// the target's way and says which extensions are usable (offered, with every
// entry point returned). The engine prints the check lines from that.
struct ExtensionsFound {
  bool multitexture;
  bool vertexBuffers;
};
ExtensionsFound platformFindExtensions();
// Turns vertical synchronisation off where the target does that (Windows).
void platformSetSwapInterval(int interval);

// Processor check at start-up. Returns false at once in builds without one; the
// AMD build prints its own engine line, checks, ends the process when the
// processor does not qualify, and returns true.
bool platformCheckProcessor();

// The OpenGL version text of the check line, with the first three characters of
// the version string, or the no-version text for nullptr (the spelling differs
// between the targets). Points to a static buffer.
const char* platformVersionText(const char* version);

// The sound track's file name: each target's player takes its own container
// (the Windows media interface the mp3, the Linux player the ogg).
const char* platformSoundTrack();
// The audio folder, as portable code writes paths; the players' commands and
// the recorder's sound track all name the track inside it.
const char* const PlatformMusicFolder = "../DATA/aud/";
// Music: start the track (file name relative to the audio folder) and stop it.
void platformPlayMusic(const char* fileName);
void platformStopMusic();

// Mouse look: each target has its own rule for what a pointer motion event at
// (x, y) (window pixels) means. The side reports the turn in degrees, or
// false when the event turns nothing; the shell applies it to the camera. The
// screen size gives the centre on targets that hold the pointer there.
struct PlatformPointerTurn {
  double yaw, pitch;
};
bool platformPointerTurn(int x, int y, int screenWidth, int screenHeight, PlatformPointerTurn* turn);

// Deferred shade work: true when the shade buffers are rebuilt at the start of
// the next frame (in a child process) instead of at once.
bool platformDefersShadeWork();
// Called first thing in every frame; runs the deferred work where there is any.
void platformFrameStart(void (*deferredWork)());
// Whether the frame about to be composed is drawn. The programs draw every
// frame; a recorder whose output starts at a later moment says no until a
// short warm-up before it, and such a frame moves the demo's state on exactly
// as a drawn one does while issuing no drawing at all.
bool platformFrameDrawn();

// Ends the process with this status; the one way out of every run. The
// windowed programs leave through the C library's exit; a headless side first
// finishes (or, on a failure, abandons) what it writes and releases its
// OpenGL context, and never runs the exit handlers of the driver's libraries.
[[noreturn]] void platformExit(int status);

// Paths. Portable code writes them with slashes ("../DATA/tex/"); this gives
// the target's spelling (backslashes on Windows). Size of out includes the NUL.
void platformPath(const char* slashPath, char* out, int outSize);
// Applied to a path just before it is opened: the Linux side turns backslashes
// into slashes (so Windows-style paths from the script work); Windows keeps it.
void platformOpenPathFixup(char* path);
