// Linux console: ANSI colour switches, and the engine's texts written in
// ISO-8859-2, or as UTF-8 when the terminal's locale asks for it; text that is
// not the engine's goes out untouched. Everything shares stdout, so it stays in order.
#include "platform/platform.h"
#include "base/base.h"
#include "base/encoding.h"
#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>

namespace {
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
}  // namespace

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

void platformWriteBytes(const char* bytes) { fputs(bytes, stdout); }
