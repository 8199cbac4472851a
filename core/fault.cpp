/*
 * Turns a fault kind, plus the quantity or entry it struck, into a whole sentence for the user.
 * Both factories begin with the capitalised kind name and finish with a full stop, and they store
 * the bare quantity or label apart from the sentence, so that where() can be compared without
 * parsing what().
 */
#include "core/fault.h"

#include "core/shown_text.h"

namespace velmarq {

std::string_view FaultKindName(FaultKind kind) {
    switch (kind) {
        case FaultKind::ConversionFailure:
            return "conversion failure";
        case FaultKind::InvalidArgument:
            return "invalid argument";
        case FaultKind::DivisionByZero:
            return "division by zero";
        case FaultKind::Overflow:
            return "overflow";
    }
    // Reached only by a value outside the four enumerators.
    return "fault";
}

namespace {

std::string Capitalised(std::string_view text) {
    std::string result(text);
    // Testing for empty first keeps result[0] from reading a character that is not there.
    if (!result.empty() && result[0] >= 'a' && result[0] <= 'z') {
        result[0] = static_cast<char>(result[0] - 'a' + 'A');
    }
    return result;
}

std::string_view ArithmeticDetail(FaultKind kind) {
    switch (kind) {
        case FaultKind::InvalidArgument:
            return "the logarithm of a number that is not positive";
        case FaultKind::Overflow:
            return "a result too large for a double";
        // These give an empty detail, and InQuantity then drops the colon: "Division by zero while
        // computing Bias1."
        case FaultKind::DivisionByZero:
        case FaultKind::ConversionFailure:
            break;
    }
    return {};  // the kind says it all
}

}  // namespace

DesignFault::DesignFault(FaultKind kind, std::string where, const std::string& message)
    : std::runtime_error(message), kind_(kind), where_(std::move(where)) {}

DesignFault DesignFault::InQuantity(FaultKind kind, std::string_view quantity) {
    std::string message = Capitalised(FaultKindName(kind));
    if (const std::string_view detail = ArithmeticDetail(kind); !detail.empty()) {
        message += ": ";
        message += detail;
    }
    message += " while computing ";
    message += quantity;
    message += '.';
    return DesignFault(kind, std::string(quantity), message);
}

DesignFault DesignFault::InEntry(FaultKind kind, std::string_view label, std::string_view text) {
    std::string message = Capitalised(FaultKindName(kind));
    message += ": ";
    message += label;
    message += " \"";
    message += ShownText(text);  // as typed, yet nothing in it can hide or reorder the message
    // Every kind but Overflow gets the second ending, as in: Conversion failure: LoBaro "2x" is
    // not a number.
    message +=
        kind == FaultKind::Overflow ? "\" is too large for a double." : "\" is not a number.";
    return DesignFault(kind, std::string(label), message);
}

}  // namespace velmarq
