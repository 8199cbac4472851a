#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace velmarq::designer {

// How many threads "every core" is: the cores that this process may run on.
unsigned EveryCore();

// An ordered parallel map over a stream of input, through a fixed set of slots: `fill` takes the
// next piece of input into a slot (false when none is left), `work` does the costly part in it,
// and `drain` hands the result on. `fill` and `drain` run one call at a time, in the order of the
// input; `work` runs on up to `threads` threads at once, and is told which of them it runs on
// (0 to threads - 1), for what it keeps apart for each thread. At most `slotCount` pieces are in
// flight, each in a slot of its own that is filled again only once drained, so memory is that of
// the slots however long the stream. With one thread it is the plain loop fill, work, drain on
// the calling thread. What any of the three throws ends the run and is thrown here.
void OrderedParallelMap(unsigned threads, std::size_t slotCount,
                        const std::function<bool(std::size_t slot)>& fill,
                        const std::function<void(std::size_t slot, unsigned worker)>& work,
                        const std::function<void(std::size_t slot)>& drain);

// The same over the caller's slots.
template <class Slot, class Fill, class Work, class Drain>
void OrderedParallelMap(unsigned threads, std::vector<Slot>& slots, Fill&& fill, Work&& work,
                        Drain&& drain) {
    OrderedParallelMap(
        threads, slots.size(), [&](std::size_t slot) { return fill(slots[slot]); },
        [&](std::size_t slot, unsigned worker) { work(slots[slot], worker); },
        [&](std::size_t slot) { drain(slots[slot]); });
}

}  // namespace velmarq::designer
