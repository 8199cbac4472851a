#include "core/fault_trap.h"

#include <optional>

namespace velmarq {

namespace {

// Per thread, so that designs running side by side keep their faults apart.
thread_local FaultTrap* t_trap = nullptr;

// The fault of `quantity`, made once for as long as the thread meets the same one: a sweep past
// a limit of the formulas faults the same way row after row, and a copy shares the message where
// making it costs several allocations. A fault's texts follow from its kind and quantity alone.
DesignFault SameQuantityFault(FaultKind kind, std::string_view quantity) {
    thread_local std::optional<DesignFault> t_last;
    if (!t_last || t_last->kind() != kind || t_last->where() != quantity) {
        t_last.emplace(DesignFault::InQuantity(kind, quantity));
    }
    return *t_last;
}

}  // namespace

// Traps nest: each remembers the one it replaces, so they must be destroyed in reverse order.
FaultTrap::FaultTrap(DesignState& record) : record_(record), outer_(t_trap) { t_trap = this; }

FaultTrap::~FaultTrap() { t_trap = outer_; }

DesignFault FaultTrap::Release() {
    // Both optionals are dereferenced unchecked, hence the need for Sprung() first.
    record_ = *recordAtFault_;
    return *fault_;
}

FaultTrap::Pause::Pause() : paused_(t_trap) { t_trap = nullptr; }

FaultTrap::Pause::~Pause() { t_trap = paused_; }

void RaiseQuantityFault(FaultKind kind, std::string_view quantity) {
    if (t_trap == nullptr) throw DesignFault::InQuantity(kind, quantity);
    t_trap->Keep([&] { return SameQuantityFault(kind, quantity); });
}

void RaiseEntryFault(FaultKind kind, std::string_view label, std::string_view text) {
    if (t_trap == nullptr) throw DesignFault::InEntry(kind, label, text);
    t_trap->Keep([&] { return DesignFault::InEntry(kind, label, text); });
}

}  // namespace velmarq
