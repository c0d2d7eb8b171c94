/* Notes every reply an X client waits for: loaded into the client with
 * LD_PRELOAD, it stands in front of Xlib's _XReply, through which every
 * request that waits for the server's answer goes (XSync included), and
 * writes one line a reply into the file named by ABC_REPLY_LOG:
 *
 *   NANOSECONDS X_FUNCTION FRAME...
 *
 * NANOSECONDS is the wall clock (the clock `date +%s%N` reads), X_FUNCTION
 * the X library's entry point that the client called, and each FRAME the
 * call stack as MODULE+0xOFFSET, innermost first, for addr2line. Xlib calls
 * _XReply through its procedure linkage table, so a preloaded definition
 * sees all of them, also those from the X extensions' libraries and the
 * other libraries the program uses. */
#define _GNU_SOURCE
#include <X11/Xlibint.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef Status (*ReplyFunction)(Display*, xReply*, int, Bool);

/* Deep enough to reach the program's own code from inside the libraries it
 * calls. */
enum { kDeepestStack = 48 };
enum { kNanosecondsPerSecond = 1000000000 };

static FILE* g_log;

static FILE* Log(void) {
  if (g_log == NULL) {
    const char* path = getenv("ABC_REPLY_LOG");
    if (path == NULL) return NULL;
    g_log = fopen(path, "a");
    /* A line at a time, so that nothing is lost however the client ends. */
    if (g_log != NULL) setvbuf(g_log, NULL, _IOLBF, 0);
  }
  return g_log;
}

static int InXLibrary(const char* module) {
  const char* base = strrchr(module, '/');
  return strncmp(base != NULL ? base + 1 : module, "libX", 4) == 0;
}

static void Note(void) {
  FILE* log = Log();
  if (log == NULL) return;
  void* frames[kDeepestStack];
  const int count = backtrace(frames, kDeepestStack);
  /* The stack from the first frame outside this library on. */
  Dl_info own;
  int first = 0;
  if (dladdr((void*)Note, &own) != 0) {
    Dl_info info;
    while (first < count && dladdr(frames[first], &info) != 0 && info.dli_fbase == own.dli_fbase) {
      ++first;
    }
  }
  /* The entry point is the outermost frame of the run of X library frames
   * that the stack starts with. */
  const char* entry = "?";
  for (int i = first; i < count; ++i) {
    Dl_info info;
    if (dladdr(frames[i], &info) == 0 || info.dli_fname == NULL || !InXLibrary(info.dli_fname)) {
      break;
    }
    if (info.dli_sname != NULL) entry = info.dli_sname;
  }
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  fprintf(log, "%lld %s", (long long)now.tv_sec * kNanosecondsPerSecond + now.tv_nsec, entry);
  for (int i = first; i < count; ++i) {
    Dl_info info;
    if (dladdr(frames[i], &info) != 0 && info.dli_fname != NULL) {
      fprintf(log, " %s+0x%lx", info.dli_fname,
              (unsigned long)((char*)frames[i] - (char*)info.dli_fbase));
    }
  }
  fputc('\n', log);
}

Status _XReply(Display* display, xReply* reply, int extra, Bool discard) {
  static ReplyFunction real;
  /* Xlib is already loaded, whoever called it; it is asked for by name, so
   * that the real function is found however the program came to load it. */
  if (real == NULL) {
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib != NULL) *(void**)&real = dlsym(xlib, "_XReply");
  }
  Note();
  return real(display, reply, extra, discard);
}
