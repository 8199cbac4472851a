#include "designer/board/one_root_trim.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "designer/board/nearest_root.h"

namespace velmarq::designer {

// Why one cell suffices. The program's model has no rails, no clipping and no saturation: the
// miss is a rational function of the wiper x. With q = x (1 - x), d(x) = base + chain q (at least
// base > 0 on the chain), Gain1 = 1 + feedback / d and stage 1's offset s reference feedback x / d
// (s the offset's sign), the output less `outputVolts` is, in exact arithmetic on the stages'
// constants,
//     m(x) = A + B (V - s reference x) / d(x) = P(x) / d(x),
//     A = gain2 (V + Vos2) - offset2 - outputVolts,  B = gain2 feedback,  V = Vin + Vos1,
//     P(x) = A d(x) + B (V - s reference x),   a polynomial of degree 2 at most.
// So m has the signs of P on the chain, and:
//  1. If P(0) and P(1) differ in sign, P has exactly one root on [0, 1] (an odd count, at most 2).
//  2. If besides P has the sign of P(0) at a cell's left end and that of P(1) at its right end,
//     the root is inside that cell and the segments either side of it hold none.
//  3. On a segment without a root, |P| is least at one of the segment's ends: s P (s its sign
//     there) is either concave there, or convex with its vertex outside the segment, since a
//     convex s P whose vertex lay inside would be positive everywhere and P had no root at all.
//     So every cell end left of the cell has |m| >= min(|P(0)|, |P(left)|) / dMost, where
//     dMost = base + chain / 4 is the most d is, and |P(x)| >= |m(x)| base; likewise right.
//  4. The miss as computed differs from m by at most kSlack u M (u the unit roundoff, M the sum
//     of the magnitudes it is made of, below): some twenty roundings of at most u M each, the
//     stages' quotients included, with room to spare for the second order.
// So when the computed misses at 0, 1 and the cell's ends each exceed slack (1 + dMost / base),
// every other cell end's computed miss is nonzero and has its side's sign: the scan sees one
// change of sign, in that cell, and offers its root alone, as TOMS 748 solves it from the same
// two ends, which is what is returned here, to the bit.
std::optional<double> OneRootTrim(const TwoStagesAtR3& stages, double outputVolts) {
    constexpr double kSlack = 64;
    constexpr double kUnitRoundoff = std::numeric_limits<double>::epsilon() / 2;
    const StageConstants& s = stages.stages;
    if (!(s.base > 0 && s.chain > 0 && s.feedback >= 0)) return std::nullopt;
    const auto miss = [&](double wiper) { return stages.OutputVolts(wiper) - outputVolts; };

    // The ends of the chain, where q = 0: Gain1 = 1 + feedback / base, the offset 0 at x = 0 and
    // reference feedback / base at x = 1.
    const double gainAtEnds = 1 + s.feedback / s.base;
    const double offsetAtTop = stages.offsetScale / stages.offsetC;
    const double magnitude =
        std::fabs(stages.gain2) *
            (gainAtEnds * (std::fabs(stages.sensorVolts) + std::fabs(s.stage1InputOffset)) +
             std::fabs(offsetAtTop) + std::fabs(s.stage2InputOffset)) +
        std::fabs(stages.offset2) + std::fabs(outputVolts);
    const double slack = kSlack * kUnitRoundoff * magnitude;
    const double dMost = s.base + s.chain / 4;
    const double guard = slack * (1 + dMost / s.base);
    const auto clear = [&](double m) { return std::fabs(m) > guard; };

    const double rest =
        stages.gain2 * (stages.stage1Input + s.stage2InputOffset) - stages.offset2 - outputVolts;
    const double b = stages.gain2 * s.feedback;
    const double atBottom = rest + b * stages.stage1Input / s.base;
    const double atTop = atBottom - stages.gain2 * stages.offset1Sign * offsetAtTop;
    if (!clear(atBottom) || !clear(atTop) || std::signbit(atBottom) == std::signbit(atTop)) {
        return std::nullopt;
    }

    // The root of P, to find its cell: P(x) = a2 x^2 + a1 x + a0.
    const double a2 = -rest * s.chain;
    const double a1 = rest * s.chain - b * stages.offset1Sign * s.reference;
    const double a0 = rest * s.base + b * stages.stage1Input;
    double root = 0.5;
    if (a2 == 0) {
        if (a1 != 0) root = -a0 / a1;
    } else {
        const double t =
            -(a1 + std::copysign(std::sqrt(std::max(0.0, a1 * a1 - 4 * a2 * a0)), a1)) / 2;
        const double one = t / a2;
        const double other = t != 0 ? a0 / t : one;
        root = std::fabs(one - 0.5) <= std::fabs(other - 0.5) ? one : other;
    }
    if (!std::isfinite(root)) root = 0.5;
    int cell =
        static_cast<int>(std::clamp(std::ceil(root * kChainCells), 1.0, double{kChainCells}));

    // The cell's ends as the scan evaluates them, stepping to a neighbour where the estimate
    // fell a cell short or over.
    const auto end = [](int i) { return CellEnd(0, 1, kChainCells, i); };
    double left = miss(end(cell - 1));
    double right = miss(end(cell));
    for (int step = 0; step < 2; ++step) {
        if (clear(right) && std::signbit(right) == std::signbit(atBottom) && cell < kChainCells) {
            ++cell;
            left = right;
            right = miss(end(cell));
        } else if (clear(left) && std::signbit(left) == std::signbit(atTop) && cell > 1) {
            --cell;
            right = left;
            left = miss(end(cell - 1));
        } else {
            break;
        }
    }
    if (!clear(left) || !clear(right) || std::signbit(left) != std::signbit(atBottom) ||
        std::signbit(right) != std::signbit(atTop)) {
        return std::nullopt;
    }
    return RootInCell(miss, end(cell - 1), end(cell), left, right);
}

}  // namespace velmarq::designer
