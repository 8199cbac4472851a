#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/circuit_model.h"
#include "designer/parts/standard_value_report.h"
#include "designer/record/design_record.h"

namespace velmarq::designer {

// The parts to order for every design of a run (one design, a sweep or a site list), so that
// one order covers them all: one row per distinct part, with how many the designs need and
// which designs need them. R3 is the R3 fitted (fitted_r3.h); the fixed parts and the chain are
// those the edition's model describes (board_parts.h).
class PartsList {
  public:
    PartsList(const CircuitModel& model, StandardValueRequest request)
        : model_(model), request_(std::move(request)) {}

    // Adds the parts of the board of `record`; a record that faulted, or whose R3 cannot be
    // fitted, adds none. `number` is the design's place in the run, from 1: it names a design
    // without a site ("#3").
    void Add(const DesignRecord& record, std::uint64_t number);
    std::uint64_t designs() const { return designs_; }

    // The list as CSV, CR LF line ends: the header part,value,series,tolerance,quantity,sites,
    // then one row per distinct part (the same name, value, series and tolerance): R3's parts
    // first, then the fixed parts in the board's order, the chain last, each by ascending value.
    // `value` is in ohms to six significant digits, `tolerance` in percent ("1%"), `sites` the
    // sites' names in the order met, or the designs' numbers ("#1-#21"), "; " between them.
    std::string Csv() const;

  private:
    // Sorted as the rows are listed: R3's parts, the fixed parts in the board's order, the chain;
    // then by name, value, series and tolerance.
    using Key = std::tuple<int, std::size_t, std::string, double, std::string, std::string>;
    struct Row {
        std::uint64_t quantity = 0;
        std::vector<std::string> sites;  // named ones, in the order met
        std::vector<std::pair<std::uint64_t, std::uint64_t>> numbers;  // unnamed ones, as runs
    };

    const CircuitModel& model_;
    StandardValueRequest request_;
    std::map<Key, Row> rows_;
    std::uint64_t designs_ = 0;
};

}  // namespace velmarq::designer
