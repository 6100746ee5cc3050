// The AMD build's processor check: the command interpreter writes the
// processor identification into a temporary file, which is read and removed.
// Other Windows builds have no check.
#include "platform/platform.h"
#include "base/base.h"
#include "targets/windows/processor_names.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef ZEPT_AMD
#define ZEPT_AMD 0
#endif

bool platformCheckProcessor() {
  if (!ZEPT_AMD) return false;
  consoleLine("e_Int: ", "A grafikus motor elindult (AMD_3DNow!), beállítások alkalmazása.");
  fflush(stdout);
  // No blank before the redirection: some command interpreters (wine's) keep
  // it as part of the variable's name and then find no such variable.
  if (system("SET PROCESSOR_IDENTIFIER> ..\\DsdEtFG") != 0) {
  }
  consoleWrite(".");
  // A file that could not be written or read leaves the line empty: a
  // processor that cannot be identified does not qualify.
  char line[255] = "";
  if (FILE* file = fopen("..\\DsdEtFG", "r")) {
    if (!fgets(line, sizeof line, file)) line[0] = '\0';
    fclose(file);
    remove("..\\DsdEtFG");
  }
  consoleWrite(".\n");
  if (processorNamesAmd(line)) return true;
  setConsoleColour(ColourLabel);
  consoleWrite("e_Int: ");
  setConsoleColour(ColourError);
  consoleWrite("Nem található AMD processzor a rendszerben!\a\n");
  fflush(stdout);
  getchar();
  exit(0);
}
