// The system's text for a Windows error code (FormatMessageW), as UTF-8 with the
// code appended: "Access is denied. (5)". Windows only.
#pragma once

#ifdef _WIN32

#include <string>

namespace kestrona {

std::string windows_system_message(unsigned long code);

} // namespace kestrona

#endif
