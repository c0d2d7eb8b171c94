/* abc's executable: it hears the session's signals from its first instant,
 * then loads the program itself and runs it.
 *
 * The program links the desktop libraries, which pull some fifty shared
 * libraries in with them; loading them takes tens of milliseconds, more on a
 * busy machine. Were the program the executable, a SIGTERM, SIGHUP or SIGINT
 * in that time would end the process by the signal's default action, before
 * any of its code ran. So this small executable, which needs only the C
 * library, notes such a signal first, loads the program module, and hands the
 * note over; the program then ends at once, the normal way, with exit code 0.
 * Should loading take longer than the grace period, the process ends itself
 * with 0 (see the watchdog below). SIGUSR1, a host's request to start the
 * piece again, is ignored meanwhile. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/process_exit.h"
#include "shell/program_entry.h"

/* Where the program module lies seen from the folder of the installed
 * executable (set by the build); a build tree keeps both in one folder. */
#ifndef ABC_PROGRAM_DIR_FROM_BIN
#define ABC_PROGRAM_DIR_FROM_BIN "."
#endif

static volatile sig_atomic_t g_early_signal = 0;

static void OnEarlySignal(int signal_number) {
  (void)signal_number;
  if (g_early_signal == 0) {
    g_early_signal = 1;
    alarm(ABC_SESSION_END_GRACE_SECONDS);
  }
}

static void OnWatchdog(int signal_number) {
  (void)signal_number;
  _exit(ABC_EXIT_OK);
}

static void InstallEarlyHandlers(void) {
  static const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = OnEarlySignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    struct sigaction old;
    /* A hang-up or interrupt ignored by the starting process stays ignored
     * (nohup); the program then sees it ignored and keeps it so. */
    if (sigaction(kSignals[i], NULL, &old) == 0 && old.sa_handler == SIG_IGN &&
        kSignals[i] != SIGTERM) {
      continue;
    }
    sigaction(kSignals[i], &action, NULL);
  }
  struct sigaction watchdog;
  memset(&watchdog, 0, sizeof watchdog);
  watchdog.sa_handler = OnWatchdog;
  sigemptyset(&watchdog.sa_mask);
  sigaction(SIGALRM, &watchdog, NULL);
  /* A host's request to start the piece again (SIGUSR1) that comes before
   * the piece has started has nothing to restart: the piece starts from its
   * first frame anyway. Ignored until the program says what it means, it
   * cannot end the process by its default action meanwhile. */
  struct sigaction reset;
  memset(&reset, 0, sizeof reset);
  reset.sa_handler = SIG_IGN;
  sigemptyset(&reset.sa_mask);
  sigaction(SIGUSR1, &reset, NULL);
}

/* Writes into `path` the module's path for the executable's folder and the
 * given subfolder; false when it does not fit. */
static int ModulePath(char* path, size_t size, const char* folder, const char* subfolder) {
  const int written = snprintf(path, size, "%s/%s/%s", folder, subfolder, ABC_PROGRAM_MODULE);
  return written > 0 && (size_t)written < size;
}

int main(int argc, char** argv) {
  InstallEarlyHandlers();

  char folder[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", folder, sizeof folder - 1);
  if (length <= 0) {
    fprintf(stderr, "abc: cannot find where the program lies: %s\n", strerror(errno));
    return ABC_EXIT_STARTUP_ERROR;
  }
  folder[length] = '\0';
  char* slash = strrchr(folder, '/');
  if (slash != NULL) *slash = '\0';

  /* The build tree's folder first, then the installed layout. */
  const char* subfolders[] = {".", ABC_PROGRAM_DIR_FROM_BIN};
  void* module = NULL;
  char path[PATH_MAX];
  for (size_t i = 0; module == NULL && i < sizeof subfolders / sizeof subfolders[0]; ++i) {
    if (ModulePath(path, sizeof path, folder, subfolders[i]) && access(path, R_OK) == 0) {
      module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
      if (module == NULL) {
        fprintf(stderr, "abc: cannot load %s: %s\n", path, dlerror());
        return ABC_EXIT_STARTUP_ERROR;
      }
    }
  }
  if (module == NULL) {
    fprintf(stderr, "abc: the program's module %s is missing beside %s\n", ABC_PROGRAM_MODULE, folder);
    return ABC_EXIT_STARTUP_ERROR;
  }
  AbcProgramEntry entry;
  *(void**)&entry = dlsym(module, ABC_PROGRAM_ENTRY);
  if (entry == NULL) {
    fprintf(stderr, "abc: %s has no %s\n", path, ABC_PROGRAM_ENTRY);
    return ABC_EXIT_STARTUP_ERROR;
  }
  return entry(argc, argv, &g_early_signal);
}
