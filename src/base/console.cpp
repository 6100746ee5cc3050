// Console output: colours, the two channel tags, status markers, 78-column
// check lines, the banner, and the log file. Every text goes through the
// platform so that colours and texts share one stream and the platform can
// put the letters into the console's code page.
#include "base/base.h"
#include "base/encoding.h"
#include "platform/platform.h"
#include <cstdarg>
#include <cstring>
#include <string>

FILE* LogFile = nullptr;

// 20 rows of 79 characters drawn with the density ramp " ,.:+*#@W".
const char BannerRows[20][80] = {
    "                                                                               ",
    "                               ,,,,,,,,,,,,,,,,,,                              ",
    "     WWWWWWWWWWWWWWW   WWWWWWWWWWWWWWW,,,WWWWWWWWWWWW,,,   WWWWWWWWWWWWWWW     ",
    "     WWWWWWWWWWWWWWW*,,WWWWWWWWWWWWWWW*,,WWWWWWWWWWWW*,,,,,WWWWWWWWWWWWWWW*    ",
    "      ********WWWWWW*,,WWW*************..WWW*********WWW,,,,*****WWW*******    ",
    "              WWWWWW*,,WWW*,.............WWW*.......,WWW*,,,,,,,,WWW*          ",
    "           WWWWWW****,,WWW*..............WWW*........WWW*,,,,,,,,WWW*          ",
    "           WWWWWW*,,,,.WWW*.........:::::WWW*........WWW*.,,,,,,,WWW*          ",
    "        WWWWWW****,,,..WWWWWWWWWWWW::::::WWWWWWWWWWWW.***..,,,,,,WWW*          ",
    "        WWWWWW*,,,,,...WWWWWWWWWWWW*:::::WWWWWWWWWWWW*......,,,,,WWW*,         ",
    "     WWWWWW****,,,,,...WWW**********:::::WWW**********......,,,,,WWW*,         ",
    "     WWWWWW*,,,,,,,,...WWW*...:::::::::::WWW*:::::..........,,,,,WWW*,         ",
    "     WWW****,,,,,,,,,..WWW*.....:::::::::WWW*:::...........,,,,,,WWW*          ",
    "     WWW*   ,,,,,,,,,,.WWW*.........:::::WWW*.............,,,,,,,WWW*          ",
    "     WWWWWWWWWWWWWWW,,,WWWWWWWWWWWWWWW...WWW*..........,,,,,,,,,,WWW*          ",
    "     WWWWWWWWWWWWWWW*,,WWWWWWWWWWWWWWW*..WWW*.......,,,,,,,,,,,,,WWW*          ",
    "      ***************,,,***************...***.,,,,,,,,,,,,,,,,,   ***          ",
    "     #*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#*#     ",
    "                        ,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,                       ",
    "                               ,,,,,,,,,,,,,,,,,,                              ",
};

void setConsoleColour(ConsoleColour colour) { platformSetConsoleColour(int(colour)); }

void consoleWrite(const char* text) { platformWriteText(text); }

void consoleWriteBytes(const char* bytes) { platformWriteBytes(bytes); }

void consolePrintf(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  platformWriteText(buffer);
}

void consoleLine(const char* tag, const char* text) {
  setConsoleColour(ColourLabel);
  consoleWrite(tag);
  setConsoleColour(ColourText);
  consoleWrite(text);
}

void consoleCheckLine(const char* tag, const char* text, bool ok) {
  // The text field is 66 columns wide whatever its letters, so both markers
  // close in column 78. Texts longer than the field are not cut.
  std::string padded = text;
  for (int columns = textColumns(text); columns < 66; ++columns) padded.push_back(' ');
  consoleLine(tag, padded.c_str());
  if (ok) {
    setConsoleColour(ColourLabel);
    consoleWrite("  [");
    setConsoleColour(ColourOk);
    consoleWrite("OK");
    setConsoleColour(ColourLabel);
    consoleWrite("]");
  } else {
    setConsoleColour(ColourLabel);
    consoleWrite("[");
    setConsoleColour(ColourError);
    consoleWrite("HIBA");
    setConsoleColour(ColourLabel);
    consoleWrite("]");
  }
  consoleWrite("\n");
}

void consoleAttemptFailed() {
  setConsoleColour(ColourError);
  consoleWrite(" SIKERTELEN\a\n");
}

void printBanner() {
  setConsoleColour(ColourLabel);
  consoleWrite("\n");
  for (const char* row : BannerRows) {
    consoleWrite(row);
    consoleWrite("\n");
  }
}

void openLogFile(const char* path) { LogFile = fopen(path, "w"); }

void writeLogFile(const char* text) {
  if (!LogFile) return;  // no INFO folder: the run goes on without a log
  fputs(text, LogFile);
  fflush(LogFile);
}
