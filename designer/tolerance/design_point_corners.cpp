#include "designer/tolerance/design_point_corners.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "core/board.h"

namespace velmarq::designer {

// Why a bound may stand in for a corner's trim, exactly.
//
// A corner is trimmed by BoardModel::TrimWiper: NearestRoot visits the chain's 100 cells outwards
// from the design's wiper, in the order of their distance from it, and offers the root of each
// cell whose ends' misses change sign (TOMS 748 inside it); the nearest offered root wins. The
// error left at the other end is then (OutputVolts there - wanted) x 1000. With the miss
// Miss(x) = Output(design point, x) - wanted there, the two stages give, in real arithmetic,
//   Output(other end, x) = Miss(x) + wanted at the design point + Gain2 Gain1(x) (Vo - Vd),
// Vo and Vd the drawn sensor's volts at the two ends: the amplifiers' offsets, stage 1's offset
// and stage 2's all cancel between the ends, and what the trim leaves is Gain1 at its wiper.
//
// The corners of one outer corner (every part but the small sources at a limit) differ only in
// the small sources. Their parameters (stage constants, R3, the sensor's volts) are computed as
// Trim computes them, and bounded by the box that holds them all. Over that box, with interval
// arithmetic rounded outwards, it is shown that:
//  1. Miss has a single real root x* in an interval X (interval Newton: the Newton step from a
//     point over a wider interval W falls strictly inside W);
//  2. Miss is strictly monotone, of one sign of slope, over every cell that NearestRoot can visit
//     before it stops (the cells no farther from the design's wiper than X widened by delta),
//     whose ends lie outside X widened;
//  3. so each double Miss that the trim evaluates differs from the real one by less than
//     eta = 1e-13 times the sum of the terms' sizes (each operation rounds by 2^-53, some twenty
//     of them, so eta has a margin of some thirty), its sign is the real one wherever
//     |x - x*| > eta / (least slope): every cell visited offers a root only within that of x*,
//     TOMS 748's bracket (which closes to a few ulp within its 100 iterations) lies there, and
//     at least one cell offers one. The wiper trimmed lies within delta of x*, so within X
//     widened by delta, for every one of these corners;
//  4. the error left at the other end lies within the identity above taken over X widened, Miss
//     there at most the greatest slope times delta, widened by the double rounding of Output
//     (eta again), of the subtraction and of the factor 1000.
// Where any step fails (a slope of either sign, a root near a cell's end, anything not finite),
// the outer corner's corners are trimmed one by one. An outer corner whose bound lies beyond the
// extremes of corners already trimmed holds none of them, nor a tie, and is never trimmed; the
// others are trimmed, in the order of their bounds, until the bounds rule out the rest.

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// A double result of + - * / lies within half an ulp of the real one; moving it out by 2^-51 of
// itself (at least an ulp) and two of the least subnormals bounds the real result without a
// change of the rounding mode. Anything not finite becomes NaN, which fails every check below.
double Down(double x) {
    return std::isfinite(x) ? x - (std::fabs(x) * 0x1p-51 + 0x1p-1073) : kNotANumber;
}
double Up(double x) {
    return std::isfinite(x) ? x + (std::fabs(x) * 0x1p-51 + 0x1p-1073) : kNotANumber;
}
// The lesser and the greater, NaN if either is.
double Least(double a, double b) { return (a < b || std::isnan(a)) ? a : b; }
double Most(double a, double b) { return (a > b || std::isnan(a)) ? a : b; }

// A closed interval of reals.
struct Span {
    double lo = 0, hi = 0;
};

Span Exactly(double x) { return {x, x}; }
Span Hull(Span a, Span b) { return {Least(a.lo, b.lo), Most(a.hi, b.hi)}; }
double Size(Span a) { return Most(std::fabs(a.lo), std::fabs(a.hi)); }
bool Positive(Span a) { return a.lo > 0; }
bool Negative(Span a) { return a.hi < 0; }

Span operator+(Span a, Span b) { return {Down(a.lo + b.lo), Up(a.hi + b.hi)}; }
Span operator-(Span a, Span b) { return {Down(a.lo - b.hi), Up(a.hi - b.lo)}; }
Span operator*(Span a, Span b) {
    if (a.lo >= 0 && b.lo >= 0) return {Down(a.lo * b.lo), Up(a.hi * b.hi)};
    const double p = a.lo * b.lo, q = a.lo * b.hi, r = a.hi * b.lo, s = a.hi * b.hi;
    return {Down(Least(Least(p, q), Least(r, s))), Up(Most(Most(p, q), Most(r, s)))};
}
Span operator/(Span a, Span b) {
    if (a.lo >= 0 && b.lo > 0) return {Down(a.lo / b.hi), Up(a.hi / b.lo)};
    if (!Positive(b) && !Negative(b)) return {kNotANumber, kNotANumber};
    const double p = a.lo / b.lo, q = a.lo / b.hi, r = a.hi / b.lo, s = a.hi / b.hi;
    return {Down(Least(Least(p, q), Least(r, s))), Up(Most(Most(p, q), Most(r, s)))};
}
Span Square(Span a) {
    const Span both = a * a;
    if (a.lo >= 0 || a.hi <= 0) return both;
    return {0, both.hi};
}
// x (1 - x): concave, least at an end, greatest at 1/2 where that lies inside.
Span WiperShare(Span x) {
    const Span atLo = Exactly(x.lo) * (Exactly(1) - Exactly(x.lo));
    const Span atHi = Exactly(x.hi) * (Exactly(1) - Exactly(x.hi));
    const Span ends = Hull(atLo, atHi);
    return {ends.lo, (x.lo <= 0.5 && 0.5 <= x.hi) ? 0.25 : ends.hi};
}

// One corner's numbers as Trim computes them.
struct CornerNumbers {
    StageConstants stages{};
    double r3Kilohm = 0;
    double designSensorVolts = 0;  // the drawn sensor at the design point
    double otherSensorVolts = 0;   // and at the other end
};

// The box that holds the numbers of several corners; the wanted outputs are the design's.
struct Box {
    Span feedback, base, chain, legsParallel, legB, reference, stage1Offset, stage2Offset;
    Span r3, designVin, rise;  // rise: the other end's sensor volts less the design point's
    double offsetSign = 1;
    double designVolts = 0, otherVolts = 0;
};

void Include(Box& box, const CornerNumbers& n, bool first) {
    // The numbers are finite (the caller checks): no NaN to carry.
    const auto join = [&](Span& into, double value) {
        if (first) {
            into = Exactly(value);
            return;
        }
        into.lo = std::min(into.lo, value);
        into.hi = std::max(into.hi, value);
    };
    const StageConstants& s = n.stages;
    join(box.feedback, s.feedback);
    join(box.base, s.base);
    join(box.chain, s.chain);
    join(box.legsParallel, s.legsParallel);
    join(box.legB, s.legB);
    join(box.reference, s.reference);
    join(box.stage1Offset, s.stage1InputOffset);
    join(box.stage2Offset, s.stage2InputOffset);
    join(box.r3, n.r3Kilohm);
    join(box.designVin, n.designSensorVolts);
    const Span rise = Exactly(n.otherSensorVolts) - Exactly(n.designSensorVolts);
    if (first) {
        box.rise = rise;
    } else {
        box.rise.lo = std::min(box.rise.lo, rise.lo);
        box.rise.hi = std::max(box.rise.hi, rise.hi);
    }
}

Span Gain1(const Box& b, Span x) {
    return Exactly(1) + b.feedback / (b.base + WiperShare(x) * b.chain);
}
Span Offset1Scale(const Box& b) { return (b.reference * b.feedback) / b.chain; }
Span Offset1(const Box& b, Span x) {
    return (Offset1Scale(b) * x) / (b.base / b.chain + WiperShare(x));
}
Span Gain2(const Box& b) { return Exactly(1) + b.r3 / b.legsParallel; }
Span Offset2(const Box& b) { return (b.reference * b.r3) / b.legB; }

// The miss at the design point, as TwoStageOutputVolts groups the output.
Span Miss(const Box& b, Span x) {
    const Span stage1 =
        Gain1(b, x) * (b.designVin + b.stage1Offset) - Exactly(b.offsetSign) * Offset1(b, x);
    return Gain2(b) * (stage1 + b.stage2Offset) - Offset2(b) - Exactly(b.designVolts);
}

// dMiss/dx: Gain2 (dGain1/dx (Vd + Vos1) - sign dOffset1/dx), with
// dGain1/dx = -feedback chain (1 - 2x) / (base + x (1 - x) chain)^2 and
// dOffset1/dx = scale (c + x^2) / (c + x (1 - x))^2, c = base / chain.
Span Slope(const Box& b, Span x) {
    const Span leg = b.base + WiperShare(x) * b.chain;
    const Span dGain1 =
        Exactly(0) - (b.feedback * b.chain * (Exactly(1) - Exactly(2) * x)) / Square(leg);
    const Span c = b.base / b.chain;
    const Span dOffset1 = Offset1Scale(b) * (c + Square(x)) / Square(c + WiperShare(x));
    return Gain2(b) * (dGain1 * (b.designVin + b.stage1Offset) - Exactly(b.offsetSign) * dOffset1);
}

// The sum of the sizes of the output's terms at sensor volts `vin`: what its rounding scales.
double TermsSize(const Box& b, Span vin, Span x, double wanted) {
    const double stage1 = Size(Gain1(b, x)) * (Size(vin) + Size(b.stage1Offset)) +
                          Size(Offset1(b, x)) + Size(b.stage2Offset);
    return Size(Gain2(b)) * stage1 + Size(Offset2(b)) + std::fabs(wanted);
}

constexpr double kRelativeRounding = 1e-13;
// How far the trimmed wiper may lie from the real root, at most: beyond the rounding, well
// beyond TOMS 748's last bracket.
constexpr double kMostWiperSlack = 1e-9;

// The root cells of TrimWiper: NearestRoot over [0, 1] in 100 cells from the design's wiper.
constexpr int kCells = 100;
double CellPoint(int i) { return i == 0 ? 0.0 : (i >= kCells ? 1.0 : 1.0 * i / kCells); }
double CellDistance(int cell, double reference) {
    const double left = CellPoint(std::min(cell - 1, kCells));
    const double right = CellPoint(cell);
    if (reference < left) return left - reference;
    if (reference > right) return reference - right;
    return 0.0;
}

// What holds for every corner of a box: the trimmed wiper and the other end's error, mV.
struct Bound {
    bool holds = false;
    Span wiper, error;
};

double MissAt(const CornerNumbers& n, double x, double offsetSign, double wanted) {
    return TwoStageOutputVolts(n.stages, n.designSensorVolts, x, n.r3Kilohm, offsetSign) - wanted;
}

// Slope's formula at one wiper for one corner, in doubles.
double SlopeAt(const CornerNumbers& n, double x, double offsetSign) {
    const StageConstants& s = n.stages;
    const double share = x * (1 - x);
    const double leg = s.base + share * s.chain;
    const double dGain1 = -(s.feedback * s.chain * (1 - 2 * x)) / (leg * leg);
    const double c = s.base / s.chain;
    const double scale = (s.reference * s.feedback) / s.chain;
    const double dOffset1 = scale * (c + x * x) / ((c + share) * (c + share));
    const double gain2 = 1 + n.r3Kilohm / s.legsParallel;
    return gain2 * (dGain1 * (n.designSensorVolts + s.stage1InputOffset) - offsetSign * dOffset1);
}

Bound BoundOf(const Box& b, const CornerNumbers& first, double designWiper) {
    Bound none;
    if (!std::isfinite(designWiper) || designWiper <= 0 || designWiper >= 1) return none;
    // A point near the root: Newton's steps from the design's wiper on the first corner, in
    // plain doubles (the interval Newton below holds whatever point this gives).
    double x = designWiper;
    bool converged = false;
    for (int step = 0; step < 8 && !converged; ++step) {
        const double d =
            MissAt(first, x, b.offsetSign, b.designVolts) / SlopeAt(first, x, b.offsetSign);
        if (!std::isfinite(d)) return none;
        x -= d;
        converged = std::fabs(d) <= 1e-12;
    }
    if (!converged || !(x > 0 && x < 1)) return none;
    // 1. The root for the whole box, by interval Newton.
    const Span atX = Miss(b, Exactly(x));
    const Span slopeAtX = Slope(b, Exactly(x));
    double radius = 2 * Size(atX) / Least(std::fabs(slopeAtX.lo), std::fabs(slopeAtX.hi)) + 1e-12;
    std::optional<Span> root;
    Span slope;
    for (int attempt = 0; attempt < 4 && !root; ++attempt, radius *= 4) {
        const Span wide{Down(x - radius), Up(x + radius)};
        slope = Slope(b, wide);
        if (!Positive(slope) && !Negative(slope)) continue;
        const Span newton = Exactly(x) - atX / slope;
        if (newton.lo > wide.lo && newton.hi < wide.hi) root = newton;
    }
    if (!root) return none;
    const bool rising = Positive(slope);
    const Span widened{Down(root->lo - kMostWiperSlack), Up(root->hi + kMostWiperSlack)};
    // 2. The cells NearestRoot can visit: no farther than any wiper of the widened root.
    const double reach =
        Up(Most(std::fabs(widened.lo - designWiper), std::fabs(widened.hi - designWiper)));
    int lowCell = kCells + 1, highCell = 0;
    for (int cell = 1; cell <= kCells + 1; ++cell) {
        if (CellDistance(cell, designWiper) <= reach) {
            lowCell = std::min(lowCell, cell);
            highCell = std::max(highCell, cell);
        }
    }
    highCell = std::min(highCell, kCells);  // the right end's own cell is the last cell's end
    if (lowCell > highCell) return none;
    while (lowCell > 1 && !(CellPoint(lowCell - 1) < widened.lo)) --lowCell;
    while (highCell < kCells && !(CellPoint(highCell) > widened.hi)) ++highCell;
    if (!(CellPoint(lowCell - 1) < widened.lo && CellPoint(highCell) > widened.hi)) return none;
    // The whole run of cells at once, or cell by cell where that is too coarse.
    double leastSlope = std::numeric_limits<double>::infinity();
    const Span whole = Slope(b, {CellPoint(lowCell - 1), CellPoint(highCell)});
    if (rising ? Positive(whole) : Negative(whole)) {
        leastSlope = Least(std::fabs(whole.lo), std::fabs(whole.hi));
    } else {
        for (int cell = lowCell; cell <= highCell; ++cell) {
            const Span s = Slope(b, {CellPoint(cell - 1), CellPoint(cell)});
            if (!(rising ? Positive(s) : Negative(s))) return none;
            leastSlope = Least(leastSlope, Least(std::fabs(s.lo), std::fabs(s.hi)));
        }
    }
    // 3. How far the double misses may stray, and so the trimmed wiper.
    const Span visited{CellPoint(lowCell - 1), CellPoint(highCell)};
    const double eta = kRelativeRounding * TermsSize(b, b.designVin, visited, b.designVolts);
    const double slack = eta / leastSlope + 1e-12;
    if (!(slack <= kMostWiperSlack)) return none;
    // 4. The other end's error.
    // The miss at the trimmed wiper: at most the greatest slope times its distance from the root.
    const Span missThere = Span{-1, 1} * Exactly(Up(Size(Slope(b, widened)) * slack));
    const Span volts = missThere + Gain2(b) * Gain1(b, widened) * b.rise +
                       (Exactly(b.designVolts) - Exactly(b.otherVolts));
    const Span otherVin = b.designVin + b.rise;
    const double etaOther = kRelativeRounding * TermsSize(b, otherVin, widened, b.otherVolts);
    const Span millivolts = (volts + Span{-etaOther, etaOther}) * Exactly(1000);
    const double roundoff = 1e-12 * Size(millivolts);
    Bound bound;
    bound.wiper = widened;
    bound.error = {Down(millivolts.lo - roundoff), Up(millivolts.hi + roundoff)};
    bound.holds = std::isfinite(bound.error.lo) && std::isfinite(bound.error.hi) &&
                  std::isfinite(bound.wiper.lo) && std::isfinite(bound.wiper.hi);
    return bound;
}

// The small sources: they move each board by little, and the trim takes most of that out.
bool SmallSource(const ToleratedPart& part) {
    if (part.kind != ToleranceKind::BoardPart) return false;
    switch (part.role) {
        case PartRole::Reference:
        case PartRole::SensorSupply:
        case PartRole::Stage1AmpOffset:
        case PartRole::Stage2AmpOffset:
            return true;
        default:
            return false;
    }
}

std::size_t Deposit(std::size_t index, const std::vector<std::size_t>& bits) {
    std::size_t mask = 0;
    for (std::size_t b = 0; b < bits.size(); ++b) {
        if (((index >> b) & 1U) != 0) mask |= std::size_t{1} << bits[b];
    }
    return mask;
}

// The corners trimmed one by one, in the order of their masks, as the worst case always took
// them.
DesignPointCorners TrimEveryCorner(const DrawnBoardTrimmer& boards,
                                   const std::vector<std::size_t>& varied) {
    const std::vector<ToleratedPart>& parts = boards.Parts();
    DesignPointCorners found;
    found.corners = std::size_t{1} << varied.size();
    std::vector<double> deviations(parts.size(), 0.0);
    Corner corner(parts.size(), 0);
    const auto consider = [&](std::optional<EndExtremes>& extremes, double millivolts) {
        if (!extremes) {
            extremes = EndExtremes{{millivolts, corner}, {millivolts, corner}};
            return;
        }
        if (millivolts < extremes->min.millivolts) extremes->min = {millivolts, corner};
        if (millivolts > extremes->max.millivolts) extremes->max = {millivolts, corner};
    };
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    for (std::size_t mask = 0; mask < found.corners; ++mask) {
        SetCorner(mask, varied, parts, corner, deviations);
        const DrawnBoardTrim trim = boards.Trim(deviations);
        ++found.cornersTrimmed;
        if (!trim.trimmable) {
            ++found.untrimmableCorners;
            continue;
        }
        consider(found.lo, trim.loMillivolts);
        consider(found.hi, trim.hiMillivolts);
        lowest = std::min(lowest, trim.wiper);
        highest = std::max(highest, trim.wiper);
    }
    if (found.lo) {
        found.lowestWiper = lowest;
        found.highestWiper = highest;
    }
    return found;
}

// The corners' masks split into the small sources' bits (inner) and the other parts' (outer).
struct CornerLayout {
    std::vector<std::size_t> varied, innerBits, outerBits, innerMasks, outerMasks;
};

CornerLayout LayoutOf(const DrawnBoardTrimmer& boards) {
    const std::vector<ToleratedPart>& parts = boards.Parts();
    CornerLayout layout;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].tolerance != 0) layout.varied.push_back(i);
    }
    if (layout.varied.size() > kMostCornerParts) {
        throw std::invalid_argument(
            "FindDesignPointCorners: too many parts varied for every corner");
    }
    for (std::size_t j = 0; j < layout.varied.size(); ++j) {
        (SmallSource(parts[layout.varied[j]]) ? layout.innerBits : layout.outerBits).push_back(j);
    }
    for (std::size_t o = 0; o < std::size_t{1} << layout.outerBits.size(); ++o) {
        layout.outerMasks.push_back(Deposit(o, layout.outerBits));
    }
    for (std::size_t w = 0; w < std::size_t{1} << layout.innerBits.size(); ++w) {
        layout.innerMasks.push_back(Deposit(w, layout.innerBits));
    }
    return layout;
}

// Sets the deviations of the parts of `bits` as `mask` has them.
void SetBits(const DrawnBoardTrimmer& boards, const CornerLayout& layout, std::size_t mask,
             const std::vector<std::size_t>& bits, std::vector<double>& deviations) {
    const std::vector<ToleratedPart>& parts = boards.Parts();
    for (const std::size_t j : bits) {
        const std::size_t i = layout.varied[j];
        deviations[i] = ((mask >> j) & 1U) != 0 ? parts[i].tolerance : -parts[i].tolerance;
    }
}

// Each outer corner's bound over its corners.
std::vector<Bound> OuterBounds(const DrawnBoardTrimmer& boards, const CornerLayout& layout) {
    const DesignState& design = boards.Design();
    const CircuitModel& model = boards.Model();
    const BoardDescription description = model.DescribeBoard(design);
    const bool designHigh = description.designPoint.end == DesignEnd::High;
    const double otherVin = designHigh ? design.LoVin : design.HiVin;
    Box proto;
    proto.offsetSign = design.Offset1 < 0 ? -1 : 1;
    proto.designVolts = description.designPoint.outputVolts;
    proto.otherVolts = designHigh ? design.LoVolts : design.HiVolts;
    std::vector<double> deviations(boards.Parts().size(), 0.0);
    std::vector<Bound> bounds(layout.outerMasks.size());
    CornerNumbers first;
    for (std::size_t o = 0; o < layout.outerMasks.size(); ++o) {
        Box box = proto;
        bool finite = true;
        SetBits(boards, layout, layout.outerMasks[o], layout.outerBits, deviations);
        for (std::size_t w = 0; w < layout.innerMasks.size(); ++w) {
            SetBits(boards, layout, layout.innerMasks[w], layout.innerBits, deviations);
            const DrawnBoard drawn = boards.Draw(deviations);
            CornerNumbers n;
            n.stages = model.Stages(drawn.parts);
            n.r3Kilohm = (drawn.r3Ohms + description.trims.r3Ohms) / 1000;
            n.designSensorVolts = drawn.SensorVolts(boards.DesignSensorVolts());
            n.otherSensorVolts = drawn.SensorVolts(otherVin);
            finite = finite && std::isfinite(n.designSensorVolts) &&
                     std::isfinite(n.otherSensorVolts) && std::isfinite(n.r3Kilohm);
            if (w == 0) first = n;
            Include(box, n, w == 0);
        }
        if (finite) bounds[o] = BoundOf(box, first, design.NextWiper);
    }
    return bounds;
}

}  // namespace

std::vector<std::optional<CornerBound>> BoundEveryCorner(const DrawnBoardTrimmer& boards) {
    const CornerLayout layout = LayoutOf(boards);
    std::vector<std::optional<CornerBound>> each(std::size_t{1} << layout.varied.size());
    if (layout.innerBits.empty()) return each;
    const std::vector<Bound> bounds = OuterBounds(boards, layout);
    for (std::size_t o = 0; o < bounds.size(); ++o) {
        if (!bounds[o].holds) continue;
        for (const std::size_t inner : layout.innerMasks) {
            each[layout.outerMasks[o] | inner] = CornerBound{
                bounds[o].wiper.lo, bounds[o].wiper.hi, bounds[o].error.lo, bounds[o].error.hi};
        }
    }
    return each;
}

DesignPointCorners FindDesignPointCorners(const DrawnBoardTrimmer& boards) {
    const std::vector<ToleratedPart>& parts = boards.Parts();
    const CornerLayout layout = LayoutOf(boards);
    const std::vector<std::size_t>& varied = layout.varied;
    if (layout.innerBits.empty()) return TrimEveryCorner(boards, varied);
    const std::vector<std::size_t>& outerMasks = layout.outerMasks;
    const std::vector<std::size_t>& innerMasks = layout.innerMasks;
    const std::size_t innerCount = innerMasks.size();
    const std::size_t outerCount = outerMasks.size();
    const bool designHigh =
        boards.Model().DescribeBoard(boards.Design()).designPoint.end == DesignEnd::High;
    std::vector<double> deviations(parts.size(), 0.0);
    const auto setCorner = [&](std::size_t mask) {
        SetBits(boards, layout, mask, layout.outerBits, deviations);
        SetBits(boards, layout, mask, layout.innerBits, deviations);
    };
    const std::vector<Bound> bounds = OuterBounds(boards, layout);

    // The corners trimmed one by one, by outer corner.
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> slot(outerCount, kNone);
    std::vector<DrawnBoardTrim> trims;
    DesignPointCorners found;
    found.corners = std::size_t{1} << varied.size();
    const auto trimAll = [&](std::size_t o) {
        if (slot[o] != kNone) return;
        slot[o] = trims.size();
        for (std::size_t w = 0; w < innerCount; ++w) {
            setCorner(outerMasks[o] | innerMasks[w]);
            trims.push_back(boards.Trim(deviations));
        }
        found.cornersTrimmed += innerCount;
    };
    for (std::size_t o = 0; o < outerCount; ++o) {
        if (!bounds[o].holds) trimAll(o);
    }
    const auto otherError = [&](const DrawnBoardTrim& t) {
        return designHigh ? t.loMillivolts : t.hiMillivolts;
    };
    // Trim the outer corners whose bound does not lie beyond the extreme of the corners trimmed
    // so far, nearest first, until the bounds of the rest do.
    const auto settle = [&](auto value, Span Bound::*of, bool greatest) {
        std::optional<double> best;
        const auto fold = [&](std::size_t from, std::size_t to) {
            for (std::size_t t = from; t < to; ++t) {
                if (!trims[t].trimmable) continue;
                const double v = value(trims[t]);
                if (!best || (greatest ? v > *best : v < *best)) best = v;
            }
        };
        fold(0, trims.size());
        std::vector<std::size_t> order;
        for (std::size_t o = 0; o < outerCount; ++o) {
            if (slot[o] == kNone) order.push_back(o);
        }
        const auto key = [&](std::size_t o) {
            return greatest ? (bounds[o].*of).hi : (bounds[o].*of).lo;
        };
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return greatest ? key(a) > key(b) : key(a) < key(b);
        });
        for (const std::size_t o : order) {
            if (best && (greatest ? key(o) < *best : key(o) > *best)) break;
            trimAll(o);
            fold(slot[o], slot[o] + innerCount);
        }
    };
    const auto wiper = [](const DrawnBoardTrim& t) { return t.wiper; };
    settle(otherError, &Bound::error, false);
    settle(otherError, &Bound::error, true);
    settle(wiper, &Bound::wiper, false);
    settle(wiper, &Bound::wiper, true);

    // What every corner gives, from those trimmed; a NaN among them compares as the worst case's
    // own loop compares it only in that loop.
    for (const DrawnBoardTrim& t : trims) {
        if (t.trimmable &&
            (std::isnan(t.loMillivolts) || std::isnan(t.hiMillivolts) || std::isnan(t.wiper))) {
            return TrimEveryCorner(boards, varied);
        }
    }
    struct Pick {
        double value;
        std::size_t mask;
    };
    std::optional<Pick> least, most, firstTrimmable;
    std::optional<double> lowest, highest;
    for (std::size_t o = 0; o < outerCount; ++o) {
        if (slot[o] == kNone) {
            // Every corner of a bounded outer corner is trimmable; its first is its lowest mask.
            if (!firstTrimmable || outerMasks[o] < firstTrimmable->mask) {
                firstTrimmable = Pick{0, outerMasks[o]};
            }
            continue;
        }
        for (std::size_t w = 0; w < innerCount; ++w) {
            const DrawnBoardTrim& t = trims[slot[o] + w];
            if (!t.trimmable) {
                ++found.untrimmableCorners;
                continue;
            }
            const std::size_t mask = outerMasks[o] | innerMasks[w];
            const double e = otherError(t);
            if (!firstTrimmable || mask < firstTrimmable->mask) firstTrimmable = Pick{0, mask};
            if (!least || e < least->value || (e == least->value && mask < least->mask)) {
                least = Pick{e, mask};
            }
            if (!most || e > most->value || (e == most->value && mask < most->mask)) {
                most = Pick{e, mask};
            }
            lowest = lowest ? std::min(*lowest, t.wiper) : t.wiper;
            highest = highest ? std::max(*highest, t.wiper) : t.wiper;
        }
    }
    if (!firstTrimmable) return found;
    if (!least || !most) return TrimEveryCorner(boards, varied);
    const auto cornerOf = [&](std::size_t mask) {
        Corner corner(parts.size(), 0);
        for (std::size_t j = 0; j < varied.size(); ++j) {
            corner[varied[j]] = ((mask >> j) & 1U) != 0 ? 1 : -1;
        }
        return corner;
    };
    const Extreme designEnd{0, cornerOf(firstTrimmable->mask)};
    const EndExtremes atDesign{designEnd, designEnd};
    const EndExtremes atOther{{least->value, cornerOf(least->mask)},
                              {most->value, cornerOf(most->mask)}};
    found.lo = designHigh ? atOther : atDesign;
    found.hi = designHigh ? atDesign : atOther;
    found.lowestWiper = lowest;
    found.highestWiper = highest;
    return found;
}

WorstCase WorstCaseOf(const DesignPointCorners& corners) {
    WorstCase worst;
    worst.corners = corners.corners;
    worst.untrimmableCorners = corners.untrimmableCorners;
    worst.lo = corners.lo;
    worst.hi = corners.hi;
    return worst;
}

}  // namespace velmarq::designer
