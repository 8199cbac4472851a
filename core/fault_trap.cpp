/*
 * Keeps one trap pointer per thread, which the raise functions read to choose between throwing and
 * recording.
 */
#include "core/fault_trap.h"

namespace velmarq {

namespace {

// Per thread, so that designs running side by side keep their faults apart.
thread_local FaultTrap* t_trap = nullptr;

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
    // Keep calls the lambda only for the first fault.
    t_trap->Keep([&] { return DesignFault::InQuantity(kind, quantity); });
}

void RaiseEntryFault(FaultKind kind, std::string_view label, std::string_view text) {
    if (t_trap == nullptr) throw DesignFault::InEntry(kind, label, text);
    t_trap->Keep([&] { return DesignFault::InEntry(kind, label, text); });
}

}  // namespace velmarq
