#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/fault.h"
#include "core/fault_trap.h"

namespace velmarq {

// A double whose every arithmetic operation is checked where it happens: a division by zero
// (zero by zero included), the logarithm of a non-positive number, and any result that is not
// finite each make the result a fault, before the value can vanish into a later step
// (15 / inf would quietly be 0). A fault is a NaN that holds its kind, so every later operation of
// the formula fails too and passes the kind on (the left operand's when both hold one): the
// formula ends with the fault of the first operation that failed. Each operation rounds once, as
// plain double arithmetic does; nothing is reordered or fused.
//
// The kind lives in the NaN's low bits rather than beside the value, so that a Checked is one
// double in one register and the good path costs a comparison an operation, as a plain check
// would. The NaNs of the hardware hold none of the kinds' patterns.
//
// The value knows only the kind of its fault; `Compute` names the quantity and raises it.
class Checked {
  public:
    // Implicit, so that constants and plain doubles mix into a formula as they are written.
    constexpr Checked(double value) : value_(value) {}  // NOLINT(google-explicit-constructor)

    constexpr double value() const { return value_; }
    // The fault of the first failing operation that led to this value, or nothing.
    constexpr std::optional<FaultKind> fault() const {
        const std::uint64_t code = (std::bit_cast<std::uint64_t>(value_) & ~kSignBit) - kFaultNaN;
        if (code < 1 || code > kFaultKinds) return std::nullopt;
        return static_cast<FaultKind>(code - 1);
    }

    friend Checked operator+(Checked a, Checked b) { return Finite(a, b, a.value_ + b.value_); }
    friend Checked operator-(Checked a, Checked b) { return Finite(a, b, a.value_ - b.value_); }
    friend Checked operator*(Checked a, Checked b) { return Finite(a, b, a.value_ * b.value_); }
    friend Checked operator/(Checked a, Checked b) {
        if (b.value_ == 0.0) [[unlikely]] {
            return Failed(a, b, FaultKind::DivisionByZero);
        }
        return Finite(a, b, a.value_ / b.value_);
    }
    // Negation flips the sign bit alone, so a fault stays the same fault.
    friend Checked operator-(Checked a) { return Checked(-a.value_); }

    // `result`, computed from `a` and `b`, unless it is not finite: then the fault that `a` or
    // `b` holds, or an overflow. A faulted operand is a NaN, so it always takes the second way.
    static Checked Finite(Checked a, Checked b, double result) {
        if (!std::isfinite(result)) [[unlikely]] {
            return Failed(a, b, FaultKind::Overflow);
        }
        return Checked(result);
    }
    static Checked Finite(Checked a, double result) { return Finite(a, a, result); }
    // The fault that `a` or `b` holds, or else a fault of `kind`.
    static constexpr Checked Failed(Checked a, Checked b, FaultKind kind) {
        if (const std::optional<FaultKind> fault = a.fault()) return Faulted(*fault);
        if (const std::optional<FaultKind> fault = b.fault()) return Faulted(*fault);
        return Faulted(kind);
    }
    static constexpr Checked Faulted(FaultKind kind) {
        return Checked(std::bit_cast<double>(kFaultNaN + static_cast<std::uint64_t>(kind) + 1));
    }

  private:
    static constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kFaultNaN = 0x7ff8'0000'0000'0000;  // quiet, no payload
    static constexpr std::uint64_t kFaultKinds = 4;
    double value_;
};

// The functions of the formulas; they take plain doubles too.
inline Checked Abs(Checked a) { return Checked(std::fabs(a.value())); }  // the sign bit alone
inline Checked Square(Checked a) { return a * a; }
inline Checked SquareRoot(Checked a) {
    if (std::isnan(a.value())) [[unlikely]] {
        return a;
    }
    if (a.value() < 0.0) [[unlikely]] {
        return Checked::Faulted(FaultKind::InvalidArgument);
    }
    return Checked(std::sqrt(a.value()));
}
inline Checked Ln(Checked a) {
    if (!(a.value() > 0.0)) [[unlikely]] {
        return Checked::Failed(a, a, FaultKind::InvalidArgument);
    }
    return Checked::Finite(a, std::log(a.value()));
}
inline Checked Exp(Checked a) { return Checked::Finite(a, std::exp(a.value())); }

// Evaluates `formula` (a callable returning a Checked) as the computation of `quantity`;
// a failing operation inside it raises a DesignFault that names the quantity (fault_trap.h:
// thrown, or kept by the thread's trap, and then the returned value means nothing).
template <class Formula>
double Compute(std::string_view quantity, Formula&& formula) {
    static_assert(std::is_same_v<std::invoke_result_t<Formula>, Checked>,
                  "a formula must compute in Checked, or its operations go unchecked");
    const Checked result = std::forward<Formula>(formula)();
    // A fault is a NaN: the finite results, nearly all, need no more looking at.
    if (!std::isfinite(result.value())) [[unlikely]] {
        if (const std::optional<FaultKind> fault = result.fault()) {
            RaiseQuantityFault(*fault, quantity);
        }
    }
    return result.value();
}

}  // namespace velmarq
