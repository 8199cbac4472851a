/*
 * Finds how far each end's error can stray over the corners of the tolerances, and how much each
 * part moves it. Both searches shift boards through a vector of deviations indexed as
 * boards.Parts(), and read the errors from the trimmer or, when one is given, the calibration.
 * Boards without a trim give no error, so they are counted or left empty rather than mixed into
 * the figures.
 */
#include "designer/tolerance/worst_case.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "designer/tolerance/design_point_corners.h"

namespace velmarq::designer {

namespace {

// The first board sets both extremes; later ones replace them only when strictly beyond, so on a
// tie the corner met first stays.
void Consider(std::optional<EndExtremes>& extremes, double millivolts, const Corner& corner) {
    if (!extremes) {
        extremes = EndExtremes{{millivolts, corner}, {millivolts, corner}};
        return;
    }
    if (millivolts < extremes->min.millivolts) extremes->min = {millivolts, corner};
    if (millivolts > extremes->max.millivolts) extremes->max = {millivolts, corner};
}

double Size(const Sensitivity& s) {
    return std::max(s.loPerUnit ? std::fabs(*s.loPerUnit) : 0.0,
                    s.hiPerUnit ? std::fabs(*s.hiPerUnit) : 0.0);
}

}  // namespace

WorstCase FindWorstCase(const DrawnBoardTrimmer& boards, const BoardCalibration* calibration) {
    const std::vector<ToleratedPart>& parts = boards.Parts();
    std::vector<std::size_t> varied;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].tolerance != 0) varied.push_back(i);
    }
    // Checked before either path is taken, so the limit also holds for the search without a
    // calibration.
    if (varied.size() > kMostCornerParts) {
        throw std::invalid_argument("FindWorstCase: too many parts varied for every corner");
    }
    WorstCase worst;
    if (calibration == nullptr) {
        // Trimmed at the design point: most corners are settled by a bound.
        return WorstCaseOf(FindDesignPointCorners(boards));
    }
    // With 3 parts varied there are 8 corners, and mask 5 (binary 101) puts the first and third
    // high and the second low. With none varied, mask 0 alone is the nominal board.
    worst.corners = std::size_t{1} << varied.size();
    std::vector<double> deviations(parts.size(), 0.0);
    Corner corner(parts.size(), 0);
    for (std::size_t mask = 0; mask < worst.corners; ++mask) {
        SetCorner(mask, varied, parts, corner, deviations);
        const DrawnBoardTrim errors = calibration->Calibrate(boards.Draw(deviations), {});
        // A corner lands in one count at most: outsideTable matters only on a trimmable board.
        if (errors.trimmable && errors.outsideTable) {
            ++worst.outsideTableCorners;
            continue;
        }
        if (!errors.trimmable) {
            ++worst.untrimmableCorners;
            continue;
        }
        Consider(worst.lo, errors.loMillivolts, corner);
        Consider(worst.hi, errors.hiMillivolts, corner);
    }
    return worst;
}

Sensitivities FindSensitivities(const DrawnBoardTrimmer& boards,
                                const BoardCalibration* calibration) {
    const std::vector<ToleratedPart>& parts = boards.Parts();
    const auto trim = [&](std::span<const double> deviations) {
        return calibration == nullptr ? boards.Trim(deviations)
                                      : calibration->TrimOnly(boards.Draw(deviations));
    };
    const std::vector<double> none(parts.size(), 0.0);
    const DrawnBoardTrim nominal = trim(none);
    Sensitivities result;
    double loSquares = 0;
    double hiSquares = 0;
    bool complete = true;
    std::vector<double> deviations(parts.size(), 0.0);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Sensitivity s;
        s.part = parts[i].name;
        s.toleranceInUnits = parts[i].ToleranceInUnits();
        s.unit = std::string(parts[i].ToleranceUnit());
        deviations[i] = parts[i].OneUnit();
        const DrawnBoardTrim moved = trim(deviations);
        deviations[i] = 0;
        if (nominal.trimmable && moved.trimmable) {
            s.loPerUnit = moved.loMillivolts - nominal.loMillivolts;
            s.hiPerUnit = moved.hiMillivolts - nominal.hiMillivolts;
            const double lo = *s.loPerUnit * s.toleranceInUnits;
            const double hi = *s.hiPerUnit * s.toleranceInUnits;
            loSquares += lo * lo;
            hiSquares += hi * hi;
        } else if (parts[i].tolerance != 0) {
            // A part held exact would add 0 to the sums anyway, so only a varied one spoils them.
            complete = false;
        }
        result.parts.push_back(std::move(s));
    }
    std::stable_sort(result.parts.begin(), result.parts.end(),
                     [](const Sensitivity& a, const Sensitivity& b) { return Size(a) > Size(b); });
    // With no part varied, `complete` stays true even if the nominal board has no trim, hence the
    // second test. Contributions of 3 and 4 mV give 5 mV.
    if (complete && nominal.trimmable) {
        result.loRssMillivolts = std::sqrt(loSquares);
        result.hiRssMillivolts = std::sqrt(hiSquares);
    }
    return result;
}

}  // namespace velmarq::designer
