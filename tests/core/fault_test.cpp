/*
 * Checks the exact wording of DesignFault messages and the kind and place a fault keeps. InEntry
 * builds a message that quotes the entry's text, InQuantity one that names the quantity being
 * computed.
 */
#include "core/fault.h"

#include <gtest/gtest.h>

namespace velmarq {
namespace {

TEST(DesignFault, MessagesNameTheKindAndThePlace) {
    EXPECT_STREQ(DesignFault::InEntry(FaultKind::ConversionFailure, "LoBaro", "2x8").what(),
                 "Conversion failure: LoBaro \"2x8\" is not a number.");
    EXPECT_STREQ(DesignFault::InEntry(FaultKind::Overflow, "HiVolt", "1e400").what(),
                 "Overflow: HiVolt \"1e400\" is too large for a double.");
    EXPECT_STREQ(DesignFault::InQuantity(FaultKind::DivisionByZero, "V3").what(),
                 "Division by zero while computing V3.");
    EXPECT_STREQ(DesignFault::InQuantity(FaultKind::InvalidArgument, "PressureRatio").what(),
                 "Invalid argument: the logarithm of a number that is not positive while "
                 "computing PressureRatio.");
    EXPECT_STREQ(DesignFault::InQuantity(FaultKind::Overflow, "PressureRatio").what(),
                 "Overflow: a result too large for a double while computing PressureRatio.");
}

// An empty entry still gets its pair of quotes in the message, so the reader sees that the entry
// was blank. Code that catches the fault can use kind() and where() without parsing the message.
TEST(DesignFault, KeepsItsKindAndPlace) {
    const DesignFault fault = DesignFault::InEntry(FaultKind::ConversionFailure, "Elevation", "");
    EXPECT_EQ(fault.kind(), FaultKind::ConversionFailure);
    EXPECT_EQ(fault.where(), "Elevation");
    EXPECT_STREQ(fault.what(), "Conversion failure: Elevation \"\" is not a number.");
}

}  // namespace
}  // namespace velmarq
