// Root context with std::mutex locks, per-thread clones, silent error callbacks.
#include "core/pdf/mupdf_context.h"

#include <atomic>
#include <mutex>

#include "core/common/thread_objects.h"

namespace kestrona::pdf {
namespace {

std::mutex g_locks[FZ_LOCK_MAX];
std::mutex g_root_mutex;
fz_context* g_root = nullptr; // process lifetime; never dropped
std::atomic<bool> g_exiting{false};

void lock_cb(void*, int lock) {
    g_locks[lock].lock();
}
void unlock_cb(void*, int lock) {
    g_locks[lock].unlock();
}
// MuPDF prints every caught error and warning by default; our callers get the
// message through PdfError instead.
void quiet_cb(void*, const char*) {}

fz_locks_context g_locks_ctx{nullptr, lock_cb, unlock_cb};

fz_context* root_context() {
    std::lock_guard<std::mutex> guard(g_root_mutex);
    if (!g_root) {
        fz_context* ctx = fz_new_context(nullptr, &g_locks_ctx, FZ_STORE_DEFAULT);
        if (!ctx) {
            throw PdfError("cannot create MuPDF context");
        }
        fz_set_error_callback(ctx, quiet_cb, nullptr);
        fz_set_warning_callback(ctx, quiet_cb, nullptr);
        int failed = 0;
        fz_try(ctx) {
            fz_register_document_handlers(ctx);
        }
        fz_catch(ctx) {
            failed = 1;
        }
        if (failed) {
            fz_drop_context(ctx);
            throw PdfError("cannot register MuPDF document handlers");
        }
        g_root = ctx;
    }
    return g_root;
}

} // namespace

ContextHolder::~ContextHolder() {
    // Clones are created and dropped under the root mutex (MuPDF seeds its random
    // state in a shared static while making a context).
    std::lock_guard<std::mutex> guard(g_root_mutex);
    fz_drop_context(ctx_);
}

ContextRef thread_context() {
    ContextRef& mine = thread_object<ContextRef>();
    if (!mine) {
        fz_context* root = root_context();
        fz_context* clone = nullptr;
        {
            std::lock_guard<std::mutex> guard(g_root_mutex);
            clone = fz_clone_context(root);
        }
        if (!clone) {
            throw PdfError("cannot clone MuPDF context");
        }
        mine = std::make_shared<ContextHolder>(clone);
    }
    return mine;
}

void mark_process_exit() noexcept {
    g_exiting.store(true);
}

fz_context* releasing_context(const ContextRef& owner) noexcept {
    if (g_exiting.load()) {
        return owner->get();
    }
    try {
        return thread_context()->get();
    } catch (...) {
        return owner->get();
    }
}

} // namespace kestrona::pdf
