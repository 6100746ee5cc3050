/* Loaded into a program under test: records every command line the program
   hands to system(), byte for byte, in the file named by ZEPT_SYSTEM_LOG
   (one per line), then runs it as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

int system(const char* command) {
  const char* log = getenv("ZEPT_SYSTEM_LOG");
  if (log && command) {
    FILE* file = fopen(log, "a");
    if (file) {
      fprintf(file, "%s\n", command);
      fclose(file);
    }
  }
  int (*real)(const char*) = (int (*)(const char*))dlsym(RTLD_NEXT, "system");
  return real ? real(command) : -1;
}
