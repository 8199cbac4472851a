#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace velmarq {

// The four ways a design calculation can fail.
enum class FaultKind {
    ConversionFailure,  // an entry whose text is not a number
    InvalidArgument,    // the logarithm of a non-positive number
    DivisionByZero,     // any division by zero, zero by zero included
    Overflow,           // a result outside the range of a double
};

// Human-readable name of a fault kind, such as "division by zero".
std::string_view FaultKindName(FaultKind kind);

// A failure of the design calculation. `where()` names the entry (by its label, "LoBaro") or the
// quantity being computed ("OverallGain"); `what()` is a whole sentence for the user.
// The logic only throws it: showing it is the caller's business.
class DesignFault : public std::runtime_error {
  public:
    DesignFault(FaultKind kind, std::string where, const std::string& message);

    // A fault of an arithmetic operation while `quantity` was being computed.
    static DesignFault InQuantity(FaultKind kind, std::string_view quantity);

    // A fault of converting the text of the entry labelled `label`. The message quotes the text
    // through ShownText: hidden characters as escapes, a long text shortened.
    static DesignFault InEntry(FaultKind kind, std::string_view label, std::string_view text);

    FaultKind kind() const noexcept { return kind_; }
    const std::string& where() const noexcept { return where_; }

  private:
    FaultKind kind_;
    std::string where_;
};

}  // namespace velmarq
