/* How the process ends: its exit codes and the grace it takes after the
 * session asks it to end. */
#ifndef ABC_PLATFORM_PROCESS_EXIT_H
#define ABC_PLATFORM_PROCESS_EXIT_H

/* A normal end: the piece ended by itself, or the session ended it. */
#define ABC_EXIT_OK 0
/* The piece could not start (no display, an error escaping start-up), or an
 * answer to the command line could not be written. */
#define ABC_EXIT_STARTUP_ERROR 1
/* A wrong command line. */
#define ABC_EXIT_USAGE 2
/* The connection to the X display broke while the piece ran. */
#define ABC_EXIT_DISPLAY_LOST 3

/* Seconds the process may take from the first SIGTERM, SIGHUP or SIGINT to
 * its end. The loop sees the signal within one wait; a process stuck in a
 * call that does not return (a wait for a display that no longer answers, a
 * modal box) ends itself with ABC_EXIT_OK once this has passed. */
#define ABC_SESSION_END_GRACE_SECONDS 1u

#endif
