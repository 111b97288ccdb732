// Per-thread objects: one per thread, the same one on every use in that thread, and
// destroyed once when the thread ends, while the object is still whole (the MinGW
// thread_local fault destroyed objects after their memory was freed).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/common/thread_objects.h"

namespace kestrona {
namespace {

std::atomic<int> made{0};
std::atomic<int> destroyed_whole{0};
std::atomic<int> destroyed_broken{0};

struct Probe {
    // Heap memory and a marker: a destructor running on freed storage sees neither.
    std::string text = std::string(64, 'k');
    int marker = 0x5EED;
    Probe() { ++made; }
    ~Probe() {
        if (marker == 0x5EED && text == std::string(64, 'k')) {
            ++destroyed_whole;
        } else {
            ++destroyed_broken;
        }
        marker = 0;
    }
};

TEST(ThreadObjects, OnePerThreadDestroyedWholeWhenItEnds) {
    constexpr int THREADS = 64;
    std::atomic<int> same_object{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([&] {
            Probe& first = thread_object<Probe>();
            Probe& again = thread_object<Probe>();
            if (&first == &again) {
                ++same_object;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(same_object.load(), THREADS);
    EXPECT_EQ(made.load(), THREADS);
    EXPECT_EQ(destroyed_whole.load(), THREADS);
    EXPECT_EQ(destroyed_broken.load(), 0);

    // Another thread's object is not this thread's.
    Probe* mine = &thread_object<Probe>();
    Probe* theirs = nullptr;
    std::thread([&] { theirs = &thread_object<Probe>(); }).join();
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(made.load(), THREADS + 2);
    EXPECT_EQ(destroyed_whole.load(), THREADS + 1) << "the main thread's object lives on";
}

} // namespace
} // namespace kestrona
