#pragma once

#include <oneapi/tbb/task_arena.h>

#include <algorithm>

namespace velmarq::designer {

// Runs `work`, whose parallel algorithms then use at most `threads` threads: in an arena of its
// own when called from outside any, else in the arena it is called from, as a row of a site list
// designed on the run's threads is, isolated: while it waits for its own pieces, the calling
// thread takes no other row (a row's state is kept by the thread that designs it). An arena made
// inside another's task instead waits on the outer one's threads, and a run of many rows crawls.
template <class Work>
auto InArena(unsigned threads, Work&& work) {
    if (tbb::this_task_arena::current_thread_index() != tbb::task_arena::not_initialized) {
        return tbb::this_task_arena::isolate(work);
    }
    tbb::task_arena arena(static_cast<int>(std::max(threads, 1U)));
    return arena.execute(work);
}

}  // namespace velmarq::designer
