// The standard streams and the places an input names: standard input as "-", closed streams
// given /dev/null before any file is opened, and whether two names reach one file.
#pragma once

#include <string>

namespace render {

// Opens /dev/null onto each of standard input, output and error that is closed, before the program
// opens a file: one it opens would take the closed one's place, and be read as the input or take
// the messages. An input "-" is then refused, saying standard input is closed. Called first in main.
void open_closed_standard_streams();

// A name that reaches what an input path reads, for comparing it with the files written: standard
// input's own descriptor for "-", never a file of that name in the working folder.
std::string input_place(const std::string& path);

// True when both paths name the same existing file.
bool is_same_file(const std::string& a, const std::string& b);

// Whether standard input was closed when the program started (see above).
bool standard_input_was_closed();

}  // namespace render
