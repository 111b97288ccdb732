// Ghostscript for the tests that need drawings whose lettering is outlines: a PDF
// rewritten without fonts, as CAD exports "text as geometry" do. The program is
// `gs` on PATH, on Windows `gswin64c.exe` (Ghostscript's console program) found on
// PATH and started without a shell (ghostscript_win.h). Tests skip when it is missing.
#pragma once

#include <filesystem>

#ifdef _WIN32
#include "tests/support/ghostscript_win.h"
#else
#include <cstdlib>
#include <string>

namespace kestrona::test_support {

inline bool ghostscript_present() {
    return std::system("gs --version >/dev/null 2>&1") == 0;
}

// `source` through Ghostscript without fonts: every glyph becomes outlines.
inline bool outline(const std::filesystem::path& source, const std::filesystem::path& target) {
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dNoOutputFonts -sDEVICE=pdfwrite -o '" +
                                target.string() + "' '" + source.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace kestrona::test_support
#endif
