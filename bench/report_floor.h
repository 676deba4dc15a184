/* The floor of the report figure (bench/report_floor.c): the measured
 * report written by the least a program can do. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the report of the users of usersPath with Security below 9999 that
 * a caller of callerSecurity may see, with the columns S, A, L, * and 3, as
 * the door writes it after a pass that starts after record start: to
 * reportPath.new, renamed over reportPath. Gives the count of user lines,
 * or -1 when a file could not be read or written. */
long FloorReport(const char* usersPath, const char* reportPath, long start,
                 unsigned callerSecurity);

#ifdef __cplusplus
}
#endif
