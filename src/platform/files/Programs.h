// Finding a program on PATH and starting it, the one way the stand-ins start programs (the
// dialog programs, the desktop's opener): by its path with an argument vector, never through a
// shell.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace standin {
namespace programs {

// An executable regular file of that name in a folder of PATH; empty when none. Empty and
// relative entries are skipped: the working folder is nobody's choice of program.
std::string find_on_path(const char* name);

// Starts the program (its path) with the arguments: standard input from /dev/null, standard
// output to output_fd (-1: /dev/null), errors dropped, none of the process's other descriptors,
// default signal handling whatever the host set, and a process group of its own (so that it and
// whatever it starts can be told to end together). 0 and its pid, else the error number.
int start(const std::string& program, const std::vector<std::string>& args, int output_fd, pid_t& pid);

// The same, but the program is no child of this process: a helper process starts it and ends at
// once, and is reaped here, so the program runs on alone, nobody waits for it and it leaves no
// zombie behind whatever the host does with SIGCHLD. 0 once the program has started (its
// executable loaded), else the error number.
int start_detached(const std::string& program, const std::vector<std::string>& args);

}  // namespace programs
}  // namespace standin
