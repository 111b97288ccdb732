// One object of a type per thread, made on its first use on that thread and destroyed
// when the thread ends (thread_object<T>()).
//
// Why not a plain thread_local: MinGW (the Windows build) keeps thread_local objects
// in storage that it frees at a thread's end before it runs their destructors, so an
// object with a destructor is destroyed after its memory is gone (an intermittent
// crash whenever a thread that used one ends). On Windows the object therefore lives
// on the heap, and a fiber-local slot's callback, which Windows calls with the
// slot's value as the thread ends, deletes it; elsewhere it is a thread_local.
// Thread-safe; thread_object throws only what T's constructor throws (and bad_alloc).
#pragma once

#include <memory>

namespace kestrona {

#ifdef _WIN32
namespace thread_slots {

using Destroy = void (*)(void*);
// A new slot; throws std::runtime_error when Windows has none left.
unsigned long make();
// The calling thread's object in `slot`, or null.
void* get(unsigned long slot) noexcept;
// Hands `object` to `slot` for the calling thread: `destroy(object)` runs as the
// thread ends. Throws (the object still the caller's) when it cannot be stored.
void set(unsigned long slot, void* object, Destroy destroy);

} // namespace thread_slots

template <class T> T& thread_object() {
    static const unsigned long slot = thread_slots::make();
    if (void* object = thread_slots::get(slot)) {
        return *static_cast<T*>(object);
    }
    auto owned = std::make_unique<T>();
    thread_slots::set(slot, owned.get(), [](void* object) { delete static_cast<T*>(object); });
    return *owned.release();
}
#else
template <class T> T& thread_object() {
    thread_local T object;
    return object;
}
#endif

} // namespace kestrona
