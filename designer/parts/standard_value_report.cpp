/*
 * Turns a request for real R3 parts into a report of candidates, each trimmed on the board model
 * at the design point. EvaluateStandardValues drives it: the series' values are pushed first, then
 * the given R3, and after them the search for joined parts runs when asked for. CandidateFor works
 * out each trim and its worst case in millivolts and percent. A last pass adds the hectopascals
 * and throws if a checked figure has overflowed, so that no partial report is returned.
 */
#include "designer/parts/standard_value_report.h"

#include <cmath>
#include <utility>

#include "core/fault.h"
#include "designer/board/board_model.h"
#include "designer/entries/error_units.h"
#include "designer/parts/r3_ranking.h"

namespace velmarq::designer {

namespace {

// The worst-case figures mean something only when `worstTrimmable` is true: without a tolerance,
// or with a tolerance end that no wiper position trims, they stay 0.
Candidate CandidateFor(const BoardModel& board, CandidateRole role, double r3Ohms,
                       std::optional<double> tolerance) {
    // Filled by position, so the role, trim and tolerance must stay the first three members of
    // Candidate, in that order.
    Candidate candidate{role, TrimAtDesignPoint(board, r3Ohms), tolerance};
    candidate.r3 = SinglePart(r3Ohms);
    if (!tolerance) return candidate;
    candidate.worstTrimmable = true;
    double worst = 0;
    // Each end is trimmed afresh, as a board with that part would be: 1000 ohm at 0.01 is tried at
    // 990 and at 1010.
    for (const double factor : {1 - *tolerance, 1 + *tolerance}) {
        const DesignPointTrim off = TrimAtDesignPoint(board, r3Ohms * factor);
        if (!off.wiper) {
            candidate.worstTrimmable = false;
            return candidate;
        }
        for (const double error : {off.loErrorMillivolts, off.hiErrorMillivolts}) {
            // Compared by size but kept with its sign: of -0.8 and 0.5 the worst is -0.8. On a tie
            // the earlier one stays.
            if (std::fabs(error) > std::fabs(worst)) worst = error;
        }
    }
    candidate.worstErrorMillivolts = worst;
    // Volts as a share of the board's output span: 5 mV over a span of 2 V is 0.25 %.
    candidate.worstErrorPercent = worst / 1000 / (board.HiVolts() - board.LoVolts()) * 100;
    return candidate;
}

// Whether every figure of `candidate` is a double: a design near the top of the doubles (R3
// about 1e308) has standard values beyond them, and figures of the board that overflow.
bool AllFinite(const Candidate& c) {
    // A missing wiper counts as 0 here, since a candidate that cannot be trimmed is a valid result
    // and not an overflow.
    const DesignPointTrim& t = c.trim;
    const double figures[] = {t.r3Ohms,
                              t.wiper.value_or(0),
                              t.wiperBeyondChain.value_or(0),
                              t.r4WiperOhms,
                              t.loVolts,
                              t.hiVolts,
                              t.loErrorMillivolts,
                              t.hiErrorMillivolts,
                              t.loErrorPercent,
                              t.hiErrorPercent,
                              c.worstErrorMillivolts,
                              c.worstErrorPercent};
    for (const double figure : figures) {
        if (!std::isfinite(figure)) return false;
    }
    // The upper tolerance end can overflow while R3 itself is finite: 1.7e308 at 10 % is beyond
    // the largest double, about 1.797e308.
    return !c.tolerance || std::isfinite(t.r3Ohms * (1 + *c.tolerance));
}

}  // namespace

std::string_view RoleName(CandidateRole role) {
    switch (role) {
        case CandidateRole::Below:
            return "below";
        case CandidateRole::Nearest:
            return "nearest";
        case CandidateRole::Above:
            return "above";
        case CandidateRole::Given:
            return "given";
    }
    return "candidate";  // not reached: every role is named above
}

std::vector<double> SearchedValues(const StandardValueRequest& request) {
    // A stock wins even when a series is set as well; with neither, the result is empty.
    if (!request.stockOhms.empty() || !request.series) return request.stockOhms;
    return SeriesPartValues(*request.series);
}

StandardValueReport EvaluateStandardValues(const DesignState& design, Edition edition,
                                           const StandardValueRequest& request) {
    StandardValueReport report;
    report.series = request.series;
    report.givenIsShared = request.givenIsShared;
    if (!request.any()) return report;
    const BoardModel board(design, edition);
    // Stays empty without a series, and the given R3 then gets no worst case.
    std::optional<double> tolerance;
    if (request.series) {
        const Series series = *request.series;
        tolerance = SeriesTolerance(series);
        // Nothing comes back for an R3 that is not positive and finite; the series then adds no
        // candidates, but its tolerance still applies to the given R3.
        if (const auto nearest = NearestByRatio(series, design.R3Ohms)) {
            if (request.neighbours) {
                report.candidates.push_back(CandidateFor(board, CandidateRole::Below,
                                                         Ohms(series, NextBelow(series, *nearest)),
                                                         tolerance));
            }
            report.candidates.push_back(
                CandidateFor(board, CandidateRole::Nearest, Ohms(series, *nearest), tolerance));
            if (request.neighbours) {
                report.candidates.push_back(CandidateFor(board, CandidateRole::Above,
                                                         Ohms(series, NextAbove(series, *nearest)),
                                                         tolerance));
            }
        }
    }
    if (request.givenR3) {
        report.candidates.push_back(
            CandidateFor(board, CandidateRole::Given, request.givenR3->Ohms(), tolerance));
        // CandidateFor recorded the total as a single part; the parts as given replace it, while
        // the trim stands because it depends on the total alone.
        report.candidates.back().r3 = *request.givenR3;
    }
    // With both a series and a stock, the candidates above keep the series' tolerance while the
    // search's options are ranked at 1 %.
    if (request.r3Parts > 0) {
        report.r3Parts = request.r3Parts;
        // Ranked for parts at their tolerance: the series', or E96's 1 % for a stock.
        report.rankingTolerance = request.series && request.stockOhms.empty()
                                      ? SeriesTolerance(*request.series)
                                      : SeriesTolerance(Series::E96);
        report.search =
            SearchRankedForRealParts(board, design.R3Ohms, SearchedValues(request), request.r3Parts,
                                     report.rankingTolerance, !request.stockOhms.empty());
    }
    const ErrorScale scale(design);
    for (Candidate& candidate : report.candidates) {
        candidate.loErrorHectopascals = scale.Of(candidate.trim.loErrorMillivolts).hectopascals;
        candidate.hiErrorHectopascals = scale.Of(candidate.trim.hiErrorMillivolts).hectopascals;
        candidate.worstErrorHectopascals = scale.Of(candidate.worstErrorMillivolts).hectopascals;
        if (!AllFinite(candidate)) {
            throw DesignFault::InQuantity(FaultKind::Overflow, "the standard values for R3");
        }
    }
    return report;
}

}  // namespace velmarq::designer
