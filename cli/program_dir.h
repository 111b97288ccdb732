// The CLI's default program folder: the same folder the app uses (app_dir).
#pragma once

#include <filesystem>

#include "core/common/program_folders.h"

namespace kestrona::cli {

inline std::filesystem::path default_program_dir(const char* /*argv0*/) {
    return app_dir();
}

} // namespace kestrona::cli
