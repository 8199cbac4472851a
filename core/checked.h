#pragma once

#include <cmath>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/fault.h"

namespace velmarq {

// A double whose every arithmetic operation is checked where it happens: a division by zero
// (zero by zero included), the logarithm of a non-positive number, and any result that is not
// finite each throw at that very operation, before the value can vanish into a later step
// (15 / inf would quietly be 0). Each operation rounds once, as plain double arithmetic does;
// nothing is reordered or fused.
//
// The thrown `ArithmeticError` knows only its kind; `Compute` names the quantity.
class Checked {
  public:
    struct ArithmeticError {
        FaultKind kind;
    };

    // Implicit, so that constants and plain doubles mix into a formula as they are written.
    constexpr Checked(double value) : value_(value) {}  // NOLINT(google-explicit-constructor)

    constexpr double value() const { return value_; }

    friend Checked operator+(Checked a, Checked b) { return Finite(a.value_ + b.value_); }
    friend Checked operator-(Checked a, Checked b) { return Finite(a.value_ - b.value_); }
    friend Checked operator*(Checked a, Checked b) { return Finite(a.value_ * b.value_); }
    friend Checked operator/(Checked a, Checked b) {
        if (b.value_ == 0.0) throw ArithmeticError{FaultKind::DivisionByZero};
        return Finite(a.value_ / b.value_);
    }
    friend Checked operator-(Checked a) { return Checked(-a.value_); }

    // Throws unless `result` is finite: every operation that can leave the range passes here.
    static Checked Finite(double result) {
        if (!std::isfinite(result)) throw ArithmeticError{FaultKind::Overflow};
        return Checked(result);
    }

  private:
    double value_;
};

// The functions of the formulas; they take plain doubles too.
inline Checked Abs(Checked a) { return Checked(std::fabs(a.value())); }
inline Checked Square(Checked a) { return a * a; }
inline Checked SquareRoot(Checked a) {
    if (a.value() < 0.0) throw Checked::ArithmeticError{FaultKind::InvalidArgument};
    return Checked(std::sqrt(a.value()));
}
inline Checked Ln(Checked a) {
    if (!(a.value() > 0.0)) throw Checked::ArithmeticError{FaultKind::InvalidArgument};
    return Checked::Finite(std::log(a.value()));
}
inline Checked Exp(Checked a) { return Checked::Finite(std::exp(a.value())); }

// Evaluates `formula` (a callable returning a Checked) as the computation of `quantity`;
// a failing operation inside it becomes a DesignFault that names the quantity.
template <class Formula>
double Compute(std::string_view quantity, Formula&& formula) {
    static_assert(std::is_same_v<std::invoke_result_t<Formula>, Checked>,
                  "a formula must compute in Checked, or its operations go unchecked");
    try {
        return Checked(std::forward<Formula>(formula)()).value();
    } catch (const Checked::ArithmeticError& error) {
        throw DesignFault::InQuantity(error.kind, quantity);
    }
}

}  // namespace velmarq
