#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/design_state.h"
#include "core/edition.h"
#include "designer/calibration_request.h"
#include "designer/standard_values.h"

namespace velmarq::designer {

// What fitting one R3 does to the board, within the program's model (board_model.h): the wiper
// re-trimmed so that the edition's design point is exact, and the output and its error at both
// barometric readings.
struct Trim {
    double r3Ohms = 0;            // as fitted, as shown
    std::optional<double> wiper;  // the re-trimmed fraction; nothing when none on the chain
    std::optional<double> wiperBeyondChain;  // without `wiper`: where the model would need it
    double r4WiperOhms = 0;  // as the results text shows it; the rest need `wiper` too
    double loVolts = 0, hiVolts = 0;
    double loErrorMillivolts = 0, hiErrorMillivolts = 0;
    double loErrorPercent = 0, hiErrorPercent = 0;  // of the wanted span HiVolt - LoVolt
};

// Which R3 a candidate is: of a series, the value nearest to the design's R3 and the one below and
// above it; or the R3 given on the command line.
enum class CandidateRole { Below, Nearest, Above, Given };

// The role as the JSON's "Role" and the CSV's column names give it: "below", "nearest", "above",
// "given". The text output and the pictures say it in words of their own.
std::string_view RoleName(CandidateRole role);

// What the outputs say of a candidate for which no wiper position on the chain gives the design
// point: the wiper would have to stand beyond one end of it.
inline constexpr std::string_view kNoWiperTrims = "no wiper position on the chain trims it";

// One R3 to consider, and the worst case when the part is off by its tolerance and the wiper is
// re-trimmed the same way.
struct Candidate {
    CandidateRole role = CandidateRole::Given;
    Trim trim;
    std::optional<double> tolerance;  // fraction; with it the worst case below
    bool worstTrimmable = false;      // both tolerance ends have a wiper on the chain
    double worstErrorMillivolts = 0;  // the largest error at either end, with its sign
    double worstErrorPercent = 0;
};

class BoardModel;

// What fitting an R3 of `r3Ohms` (as fitted, as shown) does to `board`: the wiper re-trimmed at
// the design point and the errors that remain at both ends.
Trim TrimFor(const BoardModel& board, double r3Ohms);

struct StandardValueRequest {
    std::optional<Series> series;  // the nearest value, one below and one above
    std::optional<double> givenR3Ohms;
    // The calibration of the R3 fitted from these (fitted_r3.h, calibration.h), when asked for.
    CalibrationRequest calibration{};
    bool any() const { return series || givenR3Ohms; }
};

struct StandardValueReport {
    std::optional<Series> series;
    std::vector<Candidate> candidates;  // empty with `series` when the design's R3 is not positive
};

// The candidates of `request` for a designed record (after a Calculate) of `edition`. The given
// R3 takes the series' tolerance when a series is asked for as well, and none otherwise. Throws
// DesignFault (an overflow) when a candidate or one of its figures is beyond the doubles.
StandardValueReport EvaluateStandardValues(const DesignState& design, Edition edition,
                                           const StandardValueRequest& request);

}  // namespace velmarq::designer
