/* The seam between the executable (launcher.c) and the program module it
 * loads: the module's file name, its one exported symbol and that symbol's
 * type. Plain C, for both sides. */
#ifndef ABC_SHELL_PROGRAM_ENTRY_H
#define ABC_SHELL_PROGRAM_ENTRY_H

#include <signal.h>

#define ABC_PROGRAM_MODULE "abc-program.so"
#define ABC_PROGRAM_ENTRY "abc_program_main"

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the program and returns its exit code. `early_signal` is set when a
 * session signal arrived before the module was loaded; the program then ends
 * at once, the normal way. */
typedef int (*AbcProgramEntry)(int argc, char** argv, const volatile sig_atomic_t* early_signal);

#ifdef __cplusplus
}
#endif

#endif
