// OpenMP parallel regions run on their calling thread alone (no nested level is active).
#include "core/ocr/library_threads.h"

#include <mutex>

#if KESTRONA_HAVE_OPENMP
#include <omp.h>
#endif

namespace kestrona::ocr {

void switch_off_library_threads() noexcept {
#if KESTRONA_HAVE_OPENMP
    static std::once_flag once;
    std::call_once(once, [] { omp_set_max_active_levels(0); });
#endif
}

} // namespace kestrona::ocr
