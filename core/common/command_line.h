// The process's command line and console as UTF-8. On Windows `argv` holds the
// arguments in the local code page (characters outside it become "?"), so the
// arguments are read again from the UTF-16 command line; the console is switched to
// UTF-8 output and stdout/stderr to binary mode (LF line ends, as on Linux). Elsewhere
// the arguments are taken as they are (UTF-8 by convention) and the console is left
// alone. Call from the main thread at start-up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrona {

// The program's arguments as UTF-8, argv[0] first.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// UTF-8 console output; stdout and stderr written byte for byte.
void use_utf8_console();

// UTF-16 text as UTF-8 (unpaired surrogates become U+FFFD).
std::string utf8_from_utf16(std::u16string_view text);

} // namespace kestrona
