// Per-thread objects on Windows: fiber-local slots whose values are heap records of
// an object and its deleter, run by the slot's callback as the thread ends.
#ifdef _WIN32
#include "core/common/thread_objects.h"

#include <memory>
#include <stdexcept>

#include <windows.h>

namespace kestrona::thread_slots {
namespace {

struct Held {
    void* object;
    Destroy destroy;
};

void WINAPI release_held(void* value) {
    if (auto* held = static_cast<Held*>(value)) {
        held->destroy(held->object);
        delete held;
    }
}

} // namespace

unsigned long make() {
    const DWORD slot = FlsAlloc(release_held);
    if (slot == FLS_OUT_OF_INDEXES) {
        throw std::runtime_error("no fiber-local slot left");
    }
    return slot;
}

void* get(unsigned long slot) noexcept {
    const auto* held = static_cast<const Held*>(FlsGetValue(slot));
    return held != nullptr ? held->object : nullptr;
}

void set(unsigned long slot, void* object, Destroy destroy) {
    auto held = std::make_unique<Held>(Held{object, destroy});
    if (!FlsSetValue(slot, held.get())) {
        throw std::runtime_error("cannot store a fiber-local value");
    }
    held.release();
}

} // namespace kestrona::thread_slots
#endif
