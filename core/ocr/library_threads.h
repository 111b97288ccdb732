// The character reader's own worker threads switched off. Tesseract can be built
// with OpenMP (Debian's is) and then starts a team of threads for parts of every
// line it reads; Kestrona already reads boxes on several threads of its own, one
// engine each, so the two multiply and a busy machine slows every reading down many
// times over. Switched off once per process, before the first engine is made.
// Thread-safe; never throws.
#pragma once

namespace kestrona::ocr {

void switch_off_library_threads() noexcept;

} // namespace kestrona::ocr
