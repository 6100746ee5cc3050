/* Loaded into zept_record under test: puts a stop signal at the moments
   that only a race reaches otherwise.
   ZEPT_STOP_AFTER_SPAWN=WORD: right after posix_spawnp starts a tool whose
   command line holds WORD, the recorder sends itself SIGTERM, so that the
   stop has come before the recorder begins to wait for that tool.
   ZEPT_STOP_BEFORE_EXEC=1: a child of --jobs, between its fork and its
   execv, asks its parent to stop (SIGTERM) and gives the parent a second
   to pass the stop on before it becomes the program again. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  static int (*real)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                     char* const[], char* const[]);
  if (!real) real = dlsym(RTLD_NEXT, "posix_spawnp");
  const int result = real(pid, file, actions, attributes, argv, envp);
  const char* word = getenv("ZEPT_STOP_AFTER_SPAWN");
  int matches = 0;
  for (int i = 0; word && *word && argv[i]; ++i) matches = matches || strstr(argv[i], word) != NULL;
  if (result == 0 && matches) kill(getpid(), SIGTERM);
  return result;
}

int execv(const char* path, char* const argv[]) {
  static int (*real)(const char*, char* const[]);
  if (!real) real = dlsym(RTLD_NEXT, "execv");
  const char* asked = getenv("ZEPT_STOP_BEFORE_EXEC");
  if (asked && strcmp(asked, "1") == 0) {
    kill(getppid(), SIGTERM);
    const struct timespec second = {1, 0};
    nanosleep(&second, NULL);
  }
  return real(path, argv);
}
