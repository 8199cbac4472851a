// The two ways of meeting a fault: Calculate throws it, CalculateOrFault returns it. For entries
// that fault at every place where a fault can arise, both must give the same fault, the same
// passes shown and the same record after it.
#include "core/fault_trap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/checked.h"
#include "core/design_iteration.h"
#include "core/edition_models.h"
#include "core/entry_conversion.h"
#include "tests/core/test_support.h"

namespace velmarq {
namespace {

using testing::Entries;
using testing::SameRecord;

// One design and the fault expected of it: kind is the sort of fault, where the entry label or the
// quantity that it names. An empty where marks a design that must not fault, and its kind is then
// not read.
struct FaultCase {
    const char* name;
    Edition edition;
    EntryTexts entries;
    FaultKind kind;
    const char* where;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    PrintTo(c.edition, os);
    *os << ", " << c.name << " (";
    PrintTo(c.entries, os);
    *os << ')';
}

// Builds the table afresh at each call. Faults in the entries come first, then those of the
// computed quantities, with entries picked so that the quantities worked out before the named one
// stay finite.
std::vector<FaultCase> FaultCases() {
    std::vector<FaultCase> cases;
    for (const Edition edition : kEditions) {
        for (const EntryField& field : kEntryFields) {
            // A fresh copy for each field keeps the other entries good, so the label in the fault
            // can only come from the field that was spoilt.
            EntryTexts letters = InitialEntryTexts();
            letters.*field.text = "2x8";
            cases.push_back(
                {"letters", edition, letters, FaultKind::ConversionFailure, field.label});
            // This is a proper decimal outside the range of a double, so it must be reported as an
            // overflow and not as a failed conversion.
            EntryTexts huge = InitialEntryTexts();
            huge.*field.text = "1e400";
            cases.push_back({"huge", edition, huge, FaultKind::Overflow, field.label});
        }
        // Two bad entries: the first one in the window's order is the one reported.
        cases.push_back({"two bad entries", edition, Entries("0", "x", "1e400"),
                         FaultKind::ConversionFailure, kLoBaroLabel});
        const auto add = [&](const char* name, EntryTexts entries, FaultKind kind,
                             const char* where) {
            cases.push_back({name, edition, std::move(entries), kind, where});
        };
        // In the formula that WithoutAFaultComputeAsPlainDoubles evaluates below, 1 - 145492 *
        // 6.87324e-6 is about -1.4e-6, just under zero, where the logarithm has no value.
        add("past the logarithm's limit", Entries("145492"), FaultKind::InvalidArgument,
            "PressureRatio");
        // By the same formula -1e70 gives about 1e341, beyond a double, while -1e50 gives about
        // 1e236, which is finite. The next two cases therefore get past PressureRatio and overflow
        // only where a reading of 1e100 multiplies it: LoVin when LoBaro is huge, HiVin when
        // LoBaro is an ordinary 28.
        add("far below sea level", Entries("-1e70"), FaultKind::Overflow, "PressureRatio");
        add("huge LoBaro deep below sea level", Entries("-1e50", "1e100", "1e100"),
            FaultKind::Overflow, "LoVin");
        add("huge HiBaro deep below sea level", Entries("-1e50", "28", "1e100"),
            FaultKind::Overflow, "HiVin");
        add("equal readings", Entries("0", "30", "30"), FaultKind::DivisionByZero, "OverallGain");
        // Here the formula gives about 1.5e-17, so the pressures of different readings shrink
        // until rounding makes the two sensor voltages equal, and the gain divides by their
        // difference.
        add("equal sensor volts near the limit", Entries("145400"), FaultKind::DivisionByZero,
            "OverallGain");
        // The output span is 1e307 - 1e308 = -9e307, still finite. The sensor gives about 3.792
        // and 4.249 volts for 28 and 31 at sea level, and dividing by their difference of 0.457
        // gives about -1.97e308, out of range.
        add("huge output span", Entries("0", "28", "31", "1e308", "1e307"), FaultKind::Overflow,
            "OverallGain");
        // Equal outputs make OverallGain 0, which is no fault in itself; the division by zero
        // shows only when V3 is worked out.
        add("equal outputs", Entries("0", "28", "31", "5", "5"), FaultKind::DivisionByZero, "V3");
        // A span of -1e308 over about -4.27 sensor volts gives a gain near 2.3e307, so OverallGain
        // passes and the overflow comes later, at R3Ohms.
        add("huge LoVolt", Entries("0", "28", "0", "1e308", "0"), FaultKind::Overflow, "R3Ohms");
        // Offset1 within a rounding of zero: NextWiper comes out 0.
        add("Offset1 of zero", Entries("-1e20", "1e100", "-1e100", "1e307", "-1e307"),
            FaultKind::DivisionByZero, "QuadB");
    }
    // These cases name their edition because the two programs compute with different constants:
    // entries that reach Offset1, Offset2 or the relative change of Wiper in one are replaced by
    // others for the other.
    const auto add = [&](const char* name, Edition edition, EntryTexts entries, FaultKind kind,
                         const char* where) {
        cases.push_back({name, edition, std::move(entries), kind, where});
    };
    add("huge readings", Edition::E20, Entries("0", "1e100", "1e306", "1e308", "1e307"),
        FaultKind::Overflow, "V3");
    add("huge HiBaro and LoVolt", Edition::E20, Entries("0", "0", "1e308", "1e308", "0"),
        FaultKind::Overflow, "Offset1");
    add("huge LoBaro", Edition::E30, Entries("0", "1e308", "0", "1.25", "0"), FaultKind::Overflow,
        "Offset1");
    add("huge LoVolt over a low LoBaro", Edition::E20, Entries("0", "8.25", "0", "1e308", "0"),
        FaultKind::Overflow, "Offset2");
    add("huge LoVolt over a low LoBaro", Edition::E30, Entries("0", "5", "0", "1e308", "0"),
        FaultKind::Overflow, "Offset2");
    // The fault needs NextWiper to come out as exactly 0, so every digit of these entries counts;
    // a rounded one could leave a tiny value that divides without a fault.
    add("NextWiper of zero", Edition::E20,
        {"2151.04538382953", "29.979815630099846", "24.162491024432047", "0.9027555034171688",
         "2.017962275658391"},
        FaultKind::DivisionByZero, "relative change of Wiper");
    add("NextWiper of zero", Edition::E30,
        {"5793.648616489472", "17.387063857347115", "16.382379039090523", "8.895218299826919",
         "7.95593450359495"},
        FaultKind::DivisionByZero, "relative change of Wiper");
    return cases;
}

// A record that an earlier design left, stale: what a faulting step does not store keeps these
// values, so a step that stores when it should not shows.
DesignState Earlier(Edition edition) {
    DesignState s;
    Calculate(s, Entries("1000", "27", "32", "0.5", "4.5"), ModelOf(edition),
              [](const DesignState&) {});
    // A current record is not read from the entries again, so without this the next Calculate
    // would repeat a pass of the earlier design and never meet the case's entries.
    Invalidate(s);
    return s;
}

class BothWays : public ::testing::TestWithParam<FaultCase> {};

// The throwing run is held to the table first and then serves as the reference for the returning
// run, so the two cannot agree on a wrong fault unnoticed. Each run starts from its own equal copy
// of the earlier record.
TEST_P(BothWays, GiveTheSameFaultPassesAndRecord) {
    const FaultCase& c = GetParam();
    const CircuitModel& model = ModelOf(c.edition);

    DesignState thrown = Earlier(c.edition);
    std::vector<DesignState> shownThrowing;
    std::optional<DesignFault> throwing;
    try {
        Calculate(thrown, c.entries, model,
                  [&](const DesignState& s) { shownThrowing.push_back(s); });
    } catch (const DesignFault& fault) {
        throwing = fault;
    }
    ASSERT_TRUE(throwing.has_value()) << "no fault";
    ASSERT_EQ(throwing->kind(), c.kind) << throwing->what();
    ASSERT_EQ(throwing->where(), c.where) << throwing->what();

    DesignState returned = Earlier(c.edition);
    std::vector<DesignState> shownReturning;
    const std::optional<DesignFault> fault = CalculateOrFault(
        returned, c.entries, model, [&](const DesignState& s) { shownReturning.push_back(s); });
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->kind(), throwing->kind());
    EXPECT_EQ(fault->where(), throwing->where());
    EXPECT_STREQ(fault->what(), throwing->what());
    EXPECT_TRUE(SameRecord(returned, thrown));
    EXPECT_FALSE(returned.IsInitialized);
    // The sizes must match before the loop, which indexes both lists by the length of one. Passes
    // shown before the fault count too: a fault in a later pass must not take back or add a
    // display.
    ASSERT_EQ(shownReturning.size(), shownThrowing.size());
    for (std::size_t pass = 0; pass < shownThrowing.size(); ++pass) {
        EXPECT_TRUE(SameRecord(shownReturning[pass], shownThrowing[pass])) << "pass " << pass + 1;
    }
}

// Case names repeat across fields and editions and contain spaces, so they cannot serve as test
// names; instances are numbered, and PrintTo tells what a number stands for.
INSTANTIATE_TEST_SUITE_P(AtEveryPlace, BothWays, ::testing::ValuesIn(FaultCases()));

// Entries that are numbers already design as their texts do: the same fault where the design
// faults, the same passes and the same record, bit for bit, for every case above whose texts
// convert (a text that does not has no number) and for designs that do not fault, a zero of
// either sign, a subnormal and readings of every digit among them.
std::vector<FaultCase> NumberCases() {
    std::vector<FaultCase> cases;
    for (const FaultCase& c : FaultCases()) {
        // The huge cases go as well as the failed conversions, because ParseEntry would throw on
        // 1e400 before any design began. The name is compared as a string, since comparing two
        // const char pointers would compare addresses.
        if (c.kind == FaultKind::ConversionFailure || c.name == std::string("huge")) continue;
        cases.push_back(c);
    }
    for (const Edition edition : kEditions) {
        const auto add = [&](const char* name, EntryTexts entries) {
            // The empty where is what marks these designs as fault-free; the kind only fills the
            // field.
            cases.push_back({name, edition, std::move(entries), FaultKind::Overflow, ""});
        };
        add("initial entries", InitialEntryTexts());
        add("1000 ft", Entries("1000", "28", "31", "1.25", "8.25"));
        add("below sea level, minus zero volts", Entries("-350.5", "27.5", "31.25", "-0", "7"));
        add("subnormal elevation", Entries("4.9e-324", "28", "31", "1.25", "8.25"));
        add("readings of every digit",
            Entries("0.1", "28.123456789012345", "31.000000000000004", "1.25", "8.25"));
    }
    return cases;
}

class FromNumbers : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FromNumbers, DesignAsTheirTexts) {
    const FaultCase& c = GetParam();
    const CircuitModel& model = ModelOf(c.edition);
    EntryNumbers numbers;
    // The pointers must stand in the order of kEntryFields, since the loop pairs the two by index;
    // a swapped pair would put one entry's number in another's place.
    double* const fields[] = {&numbers.Elevation, &numbers.LoBaro, &numbers.HiBaro, &numbers.LoVolt,
                              &numbers.HiVolt};
    // No trap is set here, so a text that does not convert throws and fails the test instead of
    // leaving a number unset.
    for (std::size_t i = 0; i < std::size(kEntryFields); ++i) {
        *fields[i] = ParseEntry(c.entries.*kEntryFields[i].text, kEntryFields[i].label);
    }
    DesignState fromTexts = Earlier(c.edition);
    std::vector<DesignState> shownTexts;
    const std::optional<DesignFault> textFault = CalculateOrFault(
        fromTexts, c.entries, model, [&](const DesignState& s) { shownTexts.push_back(s); });
    DesignState fromNumbers = Earlier(c.edition);
    std::vector<DesignState> shownNumbers;
    const std::optional<DesignFault> numberFault = CalculateOrFault(
        fromNumbers, numbers, model, [&](const DesignState& s) { shownNumbers.push_back(s); });
    ASSERT_EQ(numberFault.has_value(), textFault.has_value());
    // Comparing the two runs alone would pass if both began to fault, or both stopped; this holds
    // them to what the table expects, a non-empty where meaning a fault.
    EXPECT_EQ(textFault.has_value(), *c.where != 0) << "the case says whether it faults";
    if (textFault) {
        EXPECT_EQ(numberFault->kind(), textFault->kind());
        EXPECT_EQ(numberFault->where(), textFault->where());
        EXPECT_STREQ(numberFault->what(), textFault->what());
    }
    EXPECT_TRUE(SameRecord(fromNumbers, fromTexts));
    ASSERT_EQ(shownNumbers.size(), shownTexts.size());
    for (std::size_t pass = 0; pass < shownTexts.size(); ++pass) {
        EXPECT_TRUE(SameRecord(shownNumbers[pass], shownTexts[pass])) << "pass " << pass + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(AtEveryPlace, FromNumbers, ::testing::ValuesIn(NumberCases()));

TEST(CalculateOrFault, WithoutAFaultDesignsAsCalculateDoes) {
    for (const Edition edition : kEditions) {
        for (const EntryTexts& entries :
             {InitialEntryTexts(), Entries("5000", "26", "32", "0.5")}) {
            DesignState thrown = Earlier(edition);
            // Copied before Calculate changes the original, so both calls start from the same
            // stale record.
            DesignState returned = thrown;
            Calculate(thrown, entries, ModelOf(edition), [](const DesignState&) {});
            EXPECT_FALSE(
                CalculateOrFault(returned, entries, ModelOf(edition), [](const DesignState&) {}));
            EXPECT_TRUE(SameRecord(returned, thrown));
            EXPECT_TRUE(returned.IsInitialized);
        }
    }
}

// CalculateOrFault returns the faults of the design, but one raised inside the display callback
// must reach the caller as an exception, although the call is still under way. Here the callback
// divides 1 by 0 on its first pass.
TEST(CalculateOrFault, ThrowsWhatTheDisplayThrows) {
    DesignState s;
    // The results text divides by Gain2; what the display computes is no fault of the design.
    EXPECT_TRUE(testing::Faults(
        [&] {
            (void)CalculateOrFault(
                s, InitialEntryTexts(), ModelOf(kEditions[0]),
                [](const DesignState&) { Compute("Bias2", [] { return Checked(1) / 0.0; }); });
        },
        FaultKind::DivisionByZero, "Bias2"));
    EXPECT_FALSE(s.IsInitialized) << "a failed Calculate leaves the record stale";
}

// Both threads run the same loop, one on entries that fault each time and one on entries that
// never do. If the trap were shared, a fault would turn up in the wrong count or go missing from
// its own.
TEST(CalculateOrFault, KeepsEachThreadsFaultApart) {
    // One thread's designs all fault, the other's never: neither sees the other's trap.
    std::optional<DesignFault> faults[2];
    // Each thread writes only the elements at its own index, so no lock is needed while both run.
    int faultCount[2] = {0, 0};
    const EntryTexts entries[2] = {Entries("145492"), InitialEntryTexts()};
    const auto run = [&](int which) {
        // Many rounds make it likely that the two threads are inside CalculateOrFault at the same
        // time; a single design could be over before the other thread started.
        for (int i = 0; i < 2000; ++i) {
            DesignState s;
            if (auto fault = CalculateOrFault(s, entries[which], ModelOf(kEditions[0]),
                                              [](const DesignState&) {})) {
                faults[which] = fault;
                ++faultCount[which];
            }
        }
    };
    std::thread other(run, 1);
    run(0);
    // The join puts the other thread's writes before the reads below; reading faultCount[1]
    // earlier would be a data race.
    other.join();
    EXPECT_EQ(faultCount[0], 2000);
    ASSERT_TRUE(faults[0].has_value());
    EXPECT_EQ(faults[0]->where(), "PressureRatio");
    EXPECT_EQ(faultCount[1], 0);
}

TEST(FaultTrap, OutsideATrapAFaultThrows) {
    EXPECT_TRUE(testing::Faults([] { RaiseQuantityFault(FaultKind::Overflow, "V3"); },
                                FaultKind::Overflow, "V3"));
    DesignState s;
    {
        const FaultTrap trap(s);
        // A pause suspends a trap that is still alive, so the fault throws as if there were none
        // and the trap stays unsprung. Declared after the trap, the pause is destroyed before it.
        const FaultTrap::Pause paused;
        EXPECT_TRUE(testing::Faults([] { RaiseEntryFault(FaultKind::Overflow, "LoBaro", "1e400"); },
                                    FaultKind::Overflow, "LoBaro"));
        EXPECT_FALSE(trap.Sprung());
    }
}

// With a trap set, raising a fault returns to the caller, so later steps still run and may store.
// Gain1 is 1 at the first fault and 2 after it, and must be 1 again once Release has returned; the
// second fault is dropped.
TEST(FaultTrap, KeepsTheFirstFaultAndTheRecordAsItStoodThen) {
    DesignState s;
    s.Gain1 = 1;
    FaultTrap trap(s);
    RaiseQuantityFault(FaultKind::DivisionByZero, "Gain2");
    s.Gain1 = 2;  // what a step after the fault stores goes
    RaiseQuantityFault(FaultKind::Overflow, "R3Factor");
    ASSERT_TRUE(trap.Sprung());
    const DesignFault fault = trap.Release();
    EXPECT_EQ(fault.where(), "Gain2");
    EXPECT_EQ(fault.kind(), FaultKind::DivisionByZero);
    EXPECT_EQ(s.Gain1, 1);
}

// A thread that meets the same fault row after row gets it made once; a fault of another kind or
// of another quantity, each in turn and back again, must still be its own, with the message that
// DesignFault::InQuantity makes of it.
TEST(FaultTrap, EachTrappedFaultIsTheOneRaisedWhenTheyAlternate) {
    // Neighbouring rows cover each way a reused fault could be mistaken: rows 1 and 2 are the
    // same, 2 and 3 differ in kind alone, 4 and 5 in both, 7 and 8 in quantity alone.
    const std::pair<FaultKind, const char*> raised[] = {
        {FaultKind::DivisionByZero, "V3"},
        {FaultKind::DivisionByZero, "V3"},
        {FaultKind::Overflow, "V3"},
        {FaultKind::DivisionByZero, "V3"},
        {FaultKind::InvalidArgument, "PressureRatio"},
        {FaultKind::DivisionByZero, "V3"},
        {FaultKind::InvalidArgument, "PressureRatio"},
        {FaultKind::InvalidArgument, "Gain2"}};
    for (const auto& [kind, quantity] : raised) {
        // A new record and trap each round leave whatever the thread itself keeps as the only
        // thing carried from one row to the next.
        DesignState s;
        FaultTrap trap(s);
        RaiseQuantityFault(kind, quantity);
        ASSERT_TRUE(trap.Sprung());
        const DesignFault fault = trap.Release();
        const DesignFault made = DesignFault::InQuantity(kind, quantity);
        EXPECT_EQ(fault.kind(), kind) << quantity;
        EXPECT_EQ(fault.where(), quantity);
        EXPECT_STREQ(fault.what(), made.what());
    }
}

// The checked operations' faults, each against what plain arithmetic says.
struct OperationCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing; they can use
    // kHuge and kNaN because those live at namespace scope.
    Checked (*formula)();
    std::optional<FaultKind> kind;
};

void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

class CheckedOperations : public ::testing::TestWithParam<OperationCase> {};

TEST_P(CheckedOperations, FaultAtTheFirstFailingOperation) {
    const OperationCase& c = GetParam();
    // The formula runs outside Compute, which would raise the fault; here it stays inside the
    // Checked value and can be read from it.
    const Checked result = c.formula();
    EXPECT_EQ(result.fault(), c.kind);
}

// Results are compared exactly, so the plain expressions must group their operations just as the
// checked ones do; another grouping could round differently. The square root's argument is 0.49 +
// 0.4, so it stays clear of a fault.
TEST(CheckedOperations, WithoutAFaultComputeAsPlainDoubles) {
    const double a = 0.1, b = 0.7, c = 3e-5;
    EXPECT_EQ(Compute("x", [&] { return (Checked(a) + b) * c / b - a; }), (a + b) * c / b - a);
    EXPECT_EQ(Compute("x", [&] { return Exp(Ln(1 - Checked(c) * 6.87324e-6) * 5.256); }),
              std::exp(std::log(1 - c * 6.87324e-6) * 5.256));
    EXPECT_EQ(Compute("x", [&] { return -SquareRoot(Square(b) - (4 * Checked(-1)) * a); }),
              -std::sqrt(b * b - (4 * -1.0) * a));
}

constexpr double kHuge = std::numeric_limits<double>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The rule under test is that the first fault sticks: later operations carry it on and neither
// replace nor hide it. An overflow divided by 0 stays an overflow, and when both operands have
// faulted the left one's is kept. Plain arithmetic would instead turn some of these into 0 or a
// NaN.
INSTANTIATE_TEST_SUITE_P(
    Each, CheckedOperations,
    ::testing::Values(
        OperationCase{"overflow", [] { return Checked(kHuge) * 2; }, FaultKind::Overflow},
        // 15 / inf would be 0: the overflow must not vanish.
        OperationCase{"overflow divided into", [] { return 15 / (Checked(kHuge) * 2); },
                      FaultKind::Overflow},
        OperationCase{"overflow times zero", [] { return (Checked(kHuge) + kHuge) * 0; },
                      FaultKind::Overflow},
        OperationCase{"zero by zero", [] { return Checked(0) / 0; }, FaultKind::DivisionByZero},
        OperationCase{"overflow, then division by zero", [] { return (Checked(kHuge) * 2) / 0; },
                      FaultKind::Overflow},
        OperationCase{"left operand's fault first", [] { return Ln(Checked(-1)) + Checked(1) / 0; },
                      FaultKind::InvalidArgument},
        OperationCase{"right operand's fault", [] { return Checked(1) + Checked(1) / 0; },
                      FaultKind::DivisionByZero},
        OperationCase{"negated and absolute fault", [] { return -Abs(-(Checked(1) / 0)) + 1; },
                      FaultKind::DivisionByZero},
        OperationCase{"logarithm of zero", [] { return Ln(0.0); }, FaultKind::InvalidArgument},
        OperationCase{"exponential beyond range", [] { return Exp(1000); }, FaultKind::Overflow},
        OperationCase{"square root of a negative", [] { return SquareRoot(-1) * 0; },
                      FaultKind::InvalidArgument},
        OperationCase{"square root of a fault", [] { return SquareRoot(Checked(kHuge) * kHuge); },
                      FaultKind::Overflow},
        OperationCase{"exponential of a fault", [] { return Exp(Ln(-2.0)); },
                      FaultKind::InvalidArgument},
        // A NaN from outside is no fault of its own, yet nothing computed from it is finite.
        OperationCase{"plain NaN", [] { return Checked(kNaN); }, std::nullopt},
        OperationCase{"from a plain NaN", [] { return Checked(kNaN) + 1; }, FaultKind::Overflow}));

}  // namespace
}  // namespace velmarq
