// Crash safety of sidecar saving: a child process saves two different records in
// turn as fast as it can and is killed (SIGKILL) at random moments; the sidecar on
// disk must always read back as one of the two complete files.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <random>
#include <thread>

#include "core/pdf/document.h"
#include "core/store/sidecar_store.h"
#include "core/store/sidecar_text.h"
#include "tests/core/sidecar_test_support.h"

namespace kestrona {
namespace {

[[maybe_unused]] SidecarData big_record(const std::string& label, int count) {
    SidecarData data;
    for (int i = 0; i < count; ++i) {
        DimEntry entry;
        entry.page = i % 7;
        entry.zone = "C" + std::to_string(i % 12);
        entry.text = label + " Ø" + std::to_string(i) + "±0.05";
        entry.bbox = {i * 1.5, i * 0.25, i * 1.5 + 40.0, i * 0.25 + 10.0};
        entry.angle = (i % 3 == 0) ? -90.0 : 0.0;
        entry.box_cx = i + 0.5;
        entry.box_cy = i + 0.75;
        entry.box_w = 40.0;
        entry.box_h = 10.0;
        data.entries.push_back(entry);
    }
    return data;
}

#ifdef _WIN32
TEST(SidecarCrash, KilledSaveLeavesOldOrNewFile) {
    GTEST_SKIP() << "forks a saving child and kills it with SIGKILL; Windows has neither fork nor signals";
}
#else
// Catches a sidecar written in place (truncate, then write): a kill between the two
// leaves an empty or cut file, which the next load would report as damaged and the
// user's rows would be gone.
TEST(SidecarCrash, KilledSaveLeavesOldOrNewFile) {
    testing_support::TempProgramDir dir;
    const auto pdf_path = dir.file("crash.pdf");
    testing_support::write_fixture_pdf(pdf_path);
    SidecarData first = big_record("A", 1500);
    SidecarData second = big_record("B", 2000);
    {
        auto doc = pdf::Document::open(pdf_path);
        // Saving fills in the record's source file name, so both records go through
        // one save before their expected texts are taken; the pointer is written once.
        save_sidecar(pdf_path, second, doc);
        save_sidecar(pdf_path, first, doc);
    }
    const std::string text_a = sidecar_to_text(first);
    const std::string text_b = sidecar_to_text(second);
    const auto target = sidecar_path(pdf_path);

    std::mt19937 random(12345);
    int kills_mid_run = 0;
    for (int round = 0; round < 40; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                auto doc = pdf::Document::open(pdf_path);
                for (long i = 0;; ++i) {
                    save_sidecar(pdf_path, (i % 2) ? second : first, doc);
                }
            } catch (...) {
            }
            _exit(3);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 40000));
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == 0) {
            ++kills_mid_run;
        }
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        const std::string on_disk = testing_support::read_file(target);
        ASSERT_TRUE(on_disk == text_a || on_disk == text_b)
            << "round " << round << ": " << on_disk.size() << " bytes, neither old nor new";
    }
    EXPECT_GT(kills_mid_run, 30) << "the child should still be saving when killed";
}
#endif

} // namespace
} // namespace kestrona
