// Linux paths: the portable slash spelling is already the target's, and a
// path written the Windows way (as the script's model paths are) gets its
// backslashes turned into slashes just before it is opened.
#include "platform/platform.h"
#include <cstdio>

void platformPath(const char* slashPath, char* out, int outSize) { snprintf(out, size_t(outSize), "%s", slashPath); }

void platformOpenPathFixup(char* path) {
  for (char* c = path; *c; ++c)
    if (*c == '\\') *c = '/';
}
