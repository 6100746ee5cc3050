// Application shell: the console log and banner, start-up, the OpenGL
// capability flags, input callbacks and the orderly shutdown.
#pragma once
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

// ---- Start-up -----------------------------------------------------------
struct ScreenSizeRecord { int32_t width, height; };
extern ScreenSizeRecord ScreenSize;
extern float ScreenCopySize;   // edge of the square screen-copy texture: 512
int runProgram(int argc, char** argv);  // the entry sequence; does not return
// Steps of the entry sequence, in the order it runs them; tests drive them
// with a window side of their own.
void negotiateDisplay(int* argc, char** argv);  // three game modes, then the 800 x 600 window
// The GPU line with the driver's names and the version check line; null
// strings are the ones the driver did not give.
void reportDriver(const char* renderer, const char* vendor, const char* version);
void readScreenSize();  // ScreenSize from the last requested mode

// True when a processor identification line names an AMD processor (the AMD
// build's start-up check): "AMD", "amd", "Athlon", "ATHLON" or "athlon" anywhere.
bool processorNamesAmd(const char* identification);

// ---- Capabilities -------------------------------------------------------
extern int32_t multitextureAvailable;
extern uint8_t vertexBuffersAvailable;
void bindExtensions();
void setSwapInterval(int interval);
// The engine's 66-character extension texts (shared by every binding side).
extern const char* const TextMultitextureOk;
extern const char* const TextMultitextureMissing;
extern const char* const TextVertexBuffers;
// Marks every multitexture entry point as the do-nothing function.
void useNoMultitexture();

// ---- Input --------------------------------------------------------------
extern uint8_t keysDown[256];
void keyDown(unsigned char key, int x, int y);
void keyUp(unsigned char key, int x, int y);
void mouseMotion(int x, int y);  // the target's rule, applied to the camera

// ---- Shutdown -----------------------------------------------------------
[[noreturn]] void shutdownProgram();
