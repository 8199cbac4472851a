/*
 * Passes numbered pieces through OrderedParallelMap and checks that they are drained in the order
 * they were filled, whatever order the work ends in. Each run gives it a thread count, a vector of
 * reusable slots and three callbacks: one fills a slot or returns false to end the input, one
 * works on it with a worker number, one drains it. The callbacks record what they see in captured
 * locals, which are checked after the call returns. Where work may run on several threads at once,
 * the counters and flags it changes are atomic.
 */
#include "designer/run/ordered_parallel_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velmarq::designer {
namespace {

// A piece of input and its result; `busy` from its filling to its draining.
struct Slot {
    std::uint64_t input = 0;
    std::uint64_t result = 0;
    bool busy = false;
};

// Work whose time varies from piece to piece, so that pieces finish out of their order: the
// Collatz steps from the piece's number on, for every 97th piece a thousand times as many.
std::uint64_t Work(std::uint64_t input) {
    std::uint64_t steps = 0;
    // Piece 0 counts as a multiple of 97 too, so the very first piece is a slow one and later
    // pieces can overtake it at once.
    const std::uint64_t starts = input % 97 == 0 ? 1000 : 1;
    for (std::uint64_t start = input + 1; start <= input + starts; ++start) {
        // The steps are added up over all starts. Input 2 starts at 3 and takes 7 steps: 10, 5,
        // 16, 8, 4, 2, 1.
        for (std::uint64_t n = start; n > 1; ++steps) n = n % 2 == 0 ? n / 2 : 3 * n + 1;
    }
    return steps;
}

class OrderedMap : public ::testing::TestWithParam<unsigned> {};

TEST_P(OrderedMap, DrainsEveryPieceOnceInTheOrderOfTheInput) {
    constexpr std::uint64_t kPieces = 20000;
    // Two slots a thread is far fewer than the 20000 pieces, so the run has to reuse its slots
    // many times.
    std::vector<Slot> slots(std::size_t{2} * GetParam());
    std::uint64_t next = 0;
    std::vector<std::uint64_t> drained;
    std::atomic<int> inFlight = 0;
    int mostInFlight = 0;
    bool reusedBusySlot = false;
    OrderedParallelMap(
        GetParam(), slots,
        [&](Slot& slot) {
            if (next == kPieces) return false;
            // The flag is read before it is set: still true here means that the slot's last piece
            // has not been drained.
            reusedBusySlot |= slot.busy;
            slot.busy = true;
            slot.input = next++;
            mostInFlight = std::max(mostInFlight, ++inFlight);
            return true;
        },
        [](Slot& slot, unsigned) { slot.result = Work(slot.input); },
        [&](Slot& slot) {
            drained.push_back(slot.input);
            // Working the piece out again shows that its own work had finished before the drain,
            // and that no result of an earlier piece was left in the slot.
            EXPECT_EQ(slot.result, Work(slot.input));
            slot.busy = false;
            --inFlight;
        });
    // The size is asserted first because the loop below indexes drained up to kPieces.
    ASSERT_EQ(drained.size(), kPieces);
    for (std::uint64_t i = 0; i < kPieces; ++i) ASSERT_EQ(drained[i], i);
    EXPECT_FALSE(reusedBusySlot) << "a slot was filled again before it was drained";
    EXPECT_LE(mostInFlight, static_cast<int>(slots.size()));
}

INSTANTIATE_TEST_SUITE_P(Threads, OrderedMap, ::testing::Values(1U, 2U, 8U),
                         [](const ::testing::TestParamInfo<unsigned>& param) {
                             return std::to_string(param.param) + "Threads";
                         });

TEST(OrderedMap, WithOneThreadRunsOnTheCallingThread) {
    std::vector<Slot> slots(4);
    int pieces = 0;
    bool elsewhere = false;
    const auto here = std::this_thread::get_id();
    unsigned mostWorker = 0;
    const auto check = [&](Slot&) { elsewhere |= std::this_thread::get_id() != here; };
    OrderedParallelMap(
        1, slots, [&](Slot& slot) { return check(slot), ++pieces <= 100; },
        [&](Slot& slot, unsigned worker) {
            check(slot);
            mostWorker = std::max(mostWorker, worker);
        },
        check);
    EXPECT_EQ(mostWorker, 0U);
    EXPECT_FALSE(elsewhere);
}

TEST(OrderedMap, WorksOnSeveralPiecesAtOnceEachOnAWorkerOfItsOwn) {
    if (EveryCore() < 2) GTEST_SKIP() << "one core";
    std::vector<Slot> slots(8);
    int pieces = 0;
    std::atomic<int> working = 0;
    std::atomic<int> mostWorking = 0;
    std::atomic<bool> workerBusy[4] = {};
    std::atomic<bool> sharedAWorker = false;
    std::atomic<bool> workerBeyond = false;
    OrderedParallelMap(
        4, slots, [&](Slot&) { return ++pieces <= 64; },
        [&](Slot&, unsigned worker) {
            // Checked before workerBusy is indexed, since that array has room for four workers.
            if (worker >= 4) {
                workerBeyond = true;
                return;
            }
            // What a worker keeps for itself is used by one piece at a time.
            if (workerBusy[worker].exchange(true)) sharedAWorker = true;
            const int now = ++working;
            int most = mostWorking;
            // Raises the maximum without a lock. A failed exchange loads the current maximum into
            // most, so the loop ends once that is at least now.
            while (now > most && !mostWorking.compare_exchange_weak(most, now)) {
            }
            // Keeps each piece at work long enough for others to overlap with it.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --working;
            workerBusy[worker] = false;
        },
        [](Slot&) {});
    EXPECT_FALSE(workerBeyond.load()) << "workers are numbered 0 to threads - 1";
    EXPECT_FALSE(sharedAWorker.load());
    EXPECT_GE(mostWorking.load(), 2);
    EXPECT_LE(mostWorking.load(), 4) << "no more threads than asked for";
}

TEST(OrderedMap, AThrowEndsAnEndlessRunAndComesOut) {
    for (const unsigned threads : {1U, 4U}) {
        std::vector<Slot> slots(8);
        std::uint64_t next = 0;
        std::uint64_t drained = 0;
        EXPECT_THROW(OrderedParallelMap(
                         threads, slots,
                         [&](Slot& slot) {
                             slot.input = next++;
                             return true;  // input without end
                         },
                         [](Slot&, unsigned) {},
                         [&](Slot& slot) {
                             // Input 1000 is the 1001st piece, so inputs 0 to 999 have been
                             // drained before the throw.
                             if (slot.input == 1000) throw std::runtime_error("disk full");
                             ++drained;
                         }),
                     std::runtime_error);
        EXPECT_EQ(drained, 1000U) << threads << " threads: nothing is drained after the throw";
    }
}

TEST(OrderedMap, AnEmptyInputDrainsNothing) {
    std::vector<Slot> slots(4);
    // Counts work and drain calls together, so zero rules out both.
    int worked = 0;
    OrderedParallelMap(
        4, slots, [](Slot&) { return false; }, [&](Slot&, unsigned) { ++worked; },
        [&](Slot&) { ++worked; });
    EXPECT_EQ(worked, 0);
}

}  // namespace
}  // namespace velmarq::designer
