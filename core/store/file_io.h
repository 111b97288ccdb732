// File writing for the document store: whole-file replacement goes through the
// program's one atomic writer (core/common/atomic_file.h, included here); this
// header adds the question whether the user may rewrite a file (a file marked
// read-only never is).
//
// Thread-safe; is_user_writable never throws.
#pragma once

#include <filesystem>

#include "core/common/atomic_file.h"

namespace kestrona {

// True when `file` exists, is not marked read-only and this user may write it.
bool is_user_writable(const std::filesystem::path& file);

} // namespace kestrona
