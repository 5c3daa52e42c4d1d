// Small system helpers of the sys library.
#pragma once

#include <cstdint>

namespace sys {

// Seconds since system start-up, monotonic. No allocation, no lock.
double get_time_stamp();
// Hands the address to the system's web browser; 0 when done.
int32_t open_url(const char* url);
// Suspends the calling thread, microsecond resolution.
void sleep(float seconds);
// Writes "erreur macintosh numero <err>" into buf (at least 40 bytes).
void print_system_error(char* buf, int32_t err);
void print_debug_msg(const char* text);

}  // namespace sys
