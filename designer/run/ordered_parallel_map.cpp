#include "designer/run/ordered_parallel_map.h"

#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_pipeline.h>
#include <oneapi/tbb/task_arena.h>

namespace velmarq::designer {

unsigned EveryCore() {
    // TBB counts the cores of the process's affinity mask (taskset, cgroups), not all the
    // machine's as std::thread::hardware_concurrency does.
    const int cores = tbb::info::default_concurrency();
    return cores > 0 ? static_cast<unsigned>(cores) : 1U;
}

void OrderedParallelMap(unsigned threads, std::size_t slotCount,
                        const std::function<bool(std::size_t slot)>& fill,
                        const std::function<void(std::size_t slot, unsigned worker)>& work,
                        const std::function<void(std::size_t slot)>& drain) {
    if (threads <= 1 || slotCount <= 1) {
        while (fill(0)) {
            work(0, 0);
            drain(0);
        }
        return;
    }
    // TBB's pipeline lets no more than slotCount pieces be in flight, and its last filter, serial
    // in order, drains them in the order the first one filled them. So when piece n is filled, the
    // pieces still in flight are the fewer than slotCount just before it: piece n - slotCount,
    // whose slot n takes again, is drained.
    std::size_t next = 0;
    const auto take = [&](tbb::flow_control& control) -> std::size_t {
        const std::size_t slot = next % slotCount;
        if (!fill(slot)) {
            control.stop();
            return 0;
        }
        ++next;
        return slot;
    };
    const auto process = [&](std::size_t slot) {
        // The arena numbers its threads from 0 to threads - 1.
        work(slot, static_cast<unsigned>(tbb::this_task_arena::current_thread_index()));
        return slot;
    };
    const auto hand = [&](std::size_t slot) { drain(slot); };
    tbb::task_arena arena(static_cast<int>(threads));
    arena.execute([&] {
        tbb::parallel_pipeline(
            slotCount,
            tbb::make_filter<void, std::size_t>(tbb::filter_mode::serial_in_order, take) &
                tbb::make_filter<std::size_t, std::size_t>(tbb::filter_mode::parallel, process) &
                tbb::make_filter<std::size_t, void>(tbb::filter_mode::serial_in_order, hand));
    });
}

}  // namespace velmarq::designer
