/* Loaded into zept_record under test: notes in the file named by
   ZEPT_EXIT_LOG, one line each with the process id, when the headless
   context is released (eglDestroyContext, eglTerminate) and whether the C
   library's exit handlers ran at the end. Other programs the recorder starts
   (ffmpeg) load it too and note nothing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef void* Display_;
typedef unsigned int Boolean_;

static int isRecorder = 0;

static void note(const char* what) {
  const char* path = getenv("ZEPT_EXIT_LOG");
  if (!isRecorder || !path) return;
  FILE* file = fopen(path, "a");
  if (!file) return;
  fprintf(file, "%d %s\n", (int)getpid(), what);
  fclose(file);
}

static void exitHandlersRan(void) { note("exit handlers ran"); }

/* Registered before any of the driver's: under exit() it would run last. */
__attribute__((constructor)) static void start(void) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  self[n] = '\0';
  const char* name = strrchr(self, '/');
  isRecorder = name && strcmp(name + 1, "zept_record") == 0;
  if (isRecorder) atexit(exitHandlersRan);
}

Boolean_ eglDestroyContext(Display_ display, void* context) {
  Boolean_ (*real)(Display_, void*) = (Boolean_(*)(Display_, void*))dlsym(RTLD_NEXT, "eglDestroyContext");
  note("eglDestroyContext");
  return real ? real(display, context) : 0;
}

Boolean_ eglTerminate(Display_ display) {
  Boolean_ (*real)(Display_) = (Boolean_(*)(Display_))dlsym(RTLD_NEXT, "eglTerminate");
  note("eglTerminate");
  return real ? real(display) : 0;
}
