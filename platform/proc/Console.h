#pragma once
// What a program prints for its command line alone (--help, --version). A window program on
// Windows starts without a console: its text then goes to the console of the program that
// started it, when there is one, and standard output is used when it leads somewhere (a pipe, a
// file).
#include <string_view>

namespace proc {

// Writes text (ASCII) to standard output, or to the starting program's console where standard
// output leads nowhere. Nothing happens when there is neither.
void WriteToStandardOutput(std::string_view text);

}  // namespace proc
