#pragma once

#include <cstddef>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/circuit_model.h"
#include "core/design_iteration.h"
#include "core/design_state.h"
#include "core/edition.h"
#include "core/entry_texts.h"
#include "core/fault.h"
#include "tests/common/record_fields.h"

namespace velmarq {

// How a test names an edition it runs with: "edition 20".
inline void PrintTo(Edition edition, std::ostream* os) {
    *os << "edition " << EditionNumber(edition);
}

// How a test names the entries it runs with: "0, 28, 31, 1.25, 8.25", not their bytes.
inline void PrintTo(const EntryTexts& entries, std::ostream* os) {
    const char* separator = "";
    for (const EntryField& field : kEntryFields) {
        *os << separator << entries.*field.text;
        separator = ", ";
    }
}

}  // namespace velmarq

namespace velmarq::testing {

// A model for tests that choose their own pass: the board is that of a real edition's model, to
// which the description is handed on; the test defines edition() and EvaluatePass.
class OnTheBoardOf : public CircuitModel {
  public:
    explicit OnTheBoardOf(const CircuitModel& board) : board_(board) {}
    DesignEnd designEnd() const override { return board_.designEnd(); }
    BoardDescription DescribeBoard(const DesignState& s) const override {
        return board_.DescribeBoard(s);
    }
    StageConstants Stages(const PartValues& parts) const override { return board_.Stages(parts); }
    double ShownR4WiperOhms(double wiper, double chain) const override {
        return board_.ShownR4WiperOhms(wiper, chain);
    }

  private:
    const CircuitModel& board_;
};

// Entries as on a new window, the first ones replaced, in the window's order:
// Entries("1000") differs from InitialEntryTexts() in the elevation alone.
template <class... Texts>
EntryTexts Entries(Texts&&... leading) {
    static_assert(sizeof...(leading) <= std::size(kEntryFields), "there are five entries");
    EntryTexts entries = InitialEntryTexts();
    [[maybe_unused]] std::size_t next = 0;
    ((entries.*kEntryFields[next++].text = std::string(std::forward<Texts>(leading))), ...);
    return entries;
}

// Runs one Calculate on `state` and returns the record as the display step saw it, pass by pass.
inline std::vector<DesignState> CalculatePasses(DesignState& state, const EntryTexts& entries,
                                                const CircuitModel& model) {
    std::vector<DesignState> passes;
    Calculate(state, entries, model, [&](const DesignState& s) { passes.push_back(s); });
    return passes;
}

inline std::vector<DesignState> CalculateFresh(const EntryTexts& entries,
                                               const CircuitModel& model) {
    DesignState state;
    return CalculatePasses(state, entries, model);
}

}  // namespace velmarq::testing

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <optional>
#include <string_view>

namespace velmarq::testing {

// Checks that `actual` rounds to the decimal `shown`, to as many places as `shown` has:
// "0.395754" accepts anything within half a unit of its sixth place.
inline ::testing::AssertionResult RoundsTo(double actual, const char* shown) {
    const char* point = std::strchr(shown, '.');
    const int places = point ? static_cast<int>(std::strlen(point + 1)) : 0;
    const double expected = std::strtod(shown, nullptr);
    const double halfUnit = 0.5 * std::pow(10.0, -places);
    if (std::fabs(actual - expected) <= halfUnit * (1 + 1e-9)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << std::setprecision(17) << actual << " does not round to " << shown;
}

// Runs `action` and checks that it throws a DesignFault of `kind` naming `where`.
template <class Action>
::testing::AssertionResult Faults(Action&& action, FaultKind kind, std::string_view where) {
    try {
        action();
    } catch (const DesignFault& fault) {
        if (fault.kind() == kind && fault.where() == where) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the wrong fault: " << fault.what();
    }
    return ::testing::AssertionFailure() << "no fault";
}

}  // namespace velmarq::testing

namespace velmarq::testing {

// Checks that two records hold the same bits in every field (a NaN equals itself, 0 is not -0).
inline ::testing::AssertionResult SameRecord(const DesignState& a, const DesignState& b) {
    if (const std::optional<std::string> field = FirstDifference(a, b)) {
        return ::testing::AssertionFailure() << "the records differ in " << *field;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace velmarq::testing
