// The AMD build's processor check: the command interpreter writes the
// processor identification into a temporary file, which is read and removed.
// Other Windows builds have no check.
#include "platform/platform.h"
#include "shell/shell.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef ZEPT_AMD
#define ZEPT_AMD 0
#endif

namespace {
bool namesAmd(const char* line) {
  const char* const Marks[] = {"AMD", "amd", "Athlon", "ATHLON", "athlon"};
  for (const char* mark : Marks)
    if (strstr(line, mark)) return true;
  return false;
}
}  // namespace

bool platformCheckProcessor() {
  if (!ZEPT_AMD) return false;
  consoleLine("e_Int: ", "A grafikus motor elindult (AMD_3DNow!), beállítások alkalmazása.");
  fflush(stdout);
  if (system("SET PROCESSOR_IDENTIFIER > ..\\DsdEtFG") != 0) {
  }
  consoleWrite(".");
  char line[255] = "";
  bool read = false;
  if (FILE* file = fopen("..\\DsdEtFG", "r")) {
    read = fgets(line, sizeof line, file) != nullptr;
    fclose(file);
    remove("..\\DsdEtFG");
  }
  // Where the file could not be written or read (a read-only parent folder),
  // ask the environment directly rather than refuse a processor unseen.
  if (!read) {
    const char* identifier = getenv("PROCESSOR_IDENTIFIER");
    snprintf(line, sizeof line, "%s", identifier ? identifier : "");
  }
  consoleWrite(".\n");
  if (namesAmd(line)) return true;
  setConsoleColour(ColourLabel);
  consoleWrite("e_Int: ");
  setConsoleColour(ColourError);
  consoleWrite("Nem található AMD processzor a rendszerben!\a\n");
  fflush(stdout);
  getchar();
  exit(0);
}
