// What every layer of the engine uses and nothing of it depends on: the
// console log and banner, the screen's size, the keys held down, the OpenGL
// capability flags with the two extension check lines, and the console's
// text encoding (encoding.h). It includes only the platform seam.
#pragma once
#include "platform/platform.h"
#include <cstdint>
#include <cstdio>

// ---- Console log --------------------------------------------------------
enum ConsoleColour { ColourLabel = 2, ColourText = 3, ColourError = 5, ColourOk = 6 };

void setConsoleColour(ConsoleColour colour);
// Texts are written in the source as UTF-8; the platform puts them into the
// console's code page on output (ISO-8859-2 or UTF-8 on Linux, 852 on Windows).
void consoleWrite(const char* text);
void consolePrintf(const char* format, ...);
// Text that is not the engine's own (the driver's names) goes out unconverted.
void consoleWriteBytes(const char* bytes);
// Tag in ColourLabel, then text in ColourText (text carries its own line break).
void consoleLine(const char* tag, const char* text);
// A check line: "g_Int:" + text padded to 66 columns + the 6-column marker.
void consoleCheckLine(const char* tag, const char* text, bool ok);
void consoleAttemptFailed();  // " SIKERTELEN\a" in ColourError and a line break
void printBanner();

extern const char BannerRows[20][80];

// Log file: opened by initWorld; writes are skipped while it is not open.
void openLogFile(const char* path);
void writeLogFile(const char* text);
extern FILE* LogFile;

// ---- Screen and keys ------------------------------------------------------
// The screen size in pixels once the display mode is settled (the start-up
// sets it), and the edge of the square screen-copy texture.
struct ScreenSizeRecord { int32_t width, height; };
extern ScreenSizeRecord ScreenSize;
extern float ScreenCopySize;   // edge of the square screen-copy texture: ScreenCopyEdge
// The scene square's largest edge: the screen copy, and the glow capture of a
// cut, which takes the whole square.
constexpr int ScreenCopyEdge = 512;
// Keys held down, by character code; the shell's keyboard callbacks keep it,
// the free-flight camera reads it.
extern uint8_t keysDown[256];

// ---- Angles -------------------------------------------------------------
// The engine converts degrees with pi taken as 3.14, everywhere: its camera,
// its tables and its pictures are made with that value, so every conversion
// uses this one and none uses the true pi.
constexpr double EnginePi = 3.14;
inline double engineRadians(double degrees) { return degrees / 180.0 * EnginePi; }

// ---- Capabilities -------------------------------------------------------
extern int32_t multitextureAvailable;
extern uint8_t vertexBuffersAvailable;
// Asks the platform side what the driver offers, then reports it: the two
// check lines, the flags, and the do-nothing stand-ins where multitexturing
// cannot be used.
void bindExtensions();
void setSwapInterval(int interval);
// The two check lines and the flags from what was found; without
// multitexturing every multitexture entry point becomes a do-nothing stand-in.
// The same routine for every side, so the lines read alike everywhere.
void reportExtensions(ExtensionsFound found);
// The engine's 66-character extension texts.
extern const char* const TextMultitextureOk;
extern const char* const TextMultitextureMissing;
extern const char* const TextVertexBuffers;
// Marks every multitexture entry point as the do-nothing function.
void useNoMultitexture();

