// MuPDF contexts for this process: one root context (with std::mutex locks and
// quiet error callbacks) created on first use, and one clone per thread.
// Internal to core/pdf: only files in this folder include MuPDF.
//
// Thread safety: thread_context() is safe from any thread; the context it returns
// belongs to the calling thread. Objects made in it (documents, pages) must stay on
// that thread. The shared_ptr keeps the context alive while a document still uses it,
// even after the thread that made it has ended.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "core/pdf/pdf_error.h"

namespace kestrona::pdf {

class ContextHolder {
  public:
    explicit ContextHolder(fz_context* ctx) : ctx_(ctx) {}
    ~ContextHolder();
    ContextHolder(const ContextHolder&) = delete;
    ContextHolder& operator=(const ContextHolder&) = delete;
    fz_context* get() const { return ctx_; }

  private:
    fz_context* ctx_;
};

using ContextRef = std::shared_ptr<ContextHolder>;

// The calling thread's context, cloned from the process root on first use.
ContextRef thread_context();

// The context to release an object with on the calling thread: its own (objects
// shared between threads may be released by whichever thread holds them last), or
// `owner` when the thread cannot have one or the process is ending. Never throws.
fz_context* releasing_context(const ContextRef& owner) noexcept;
// Called by process-lifetime holders of MuPDF objects as they are destroyed at exit,
// when the threads' own contexts are already gone: later releases use the owner's.
void mark_process_exit() noexcept;

// Runs `body` inside fz_try. The body may call MuPDF C functions only and must hold
// nothing with a destructor: a MuPDF error longjmps out of it. Cleanup that must run
// either way goes into `always` (C calls only, too). On a MuPDF error throws PdfError
// with `what` + ": " + MuPDF's message (or just the message when `what` is empty),
// after the fz_try statement has ended.
template <class Body, class Always>
void guarded(fz_context* ctx, const char* what, Body&& body, Always&& always) {
    char message[256];
    message[0] = '\0';
    int failed = 0;
    fz_var(failed);
    fz_try(ctx) {
        body();
    }
    fz_always(ctx) {
        always();
    }
    fz_catch(ctx) {
        failed = 1;
        const char* m = fz_caught_message(ctx);
        fz_strlcpy(message, m ? m : "unknown MuPDF error", sizeof message);
    }
    if (failed) {
        std::string text = (what && *what) ? std::string(what) + ": " + message : std::string(message);
        throw PdfError(text);
    }
}

template <class Body> void guarded(fz_context* ctx, const char* what, Body&& body) {
    guarded(ctx, what, static_cast<Body&&>(body), [] {});
}

} // namespace kestrona::pdf
