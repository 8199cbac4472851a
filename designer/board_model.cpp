#include "designer/board_model.h"

#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <limits>

namespace velmarq::designer {

namespace {

// The wiper quadratic's constant term: |Offset1| = 15 x / (0.27 + x (1 - x)) holds for x inside
// the roots of 0.27 + x (1 - x), (1 -+ sqrt(2.08)) / 2; beyond them the model means nothing.
constexpr double kQuadC = 0.27;
const double kModelWiperLow = (1 - std::sqrt(1 + 4 * kQuadC)) / 2;
const double kModelWiperHigh = (1 + std::sqrt(1 + 4 * kQuadC)) / 2;

}  // namespace

BoardModel::BoardModel(const DesignState& design, Edition edition) : edition_(edition) {
    // The constants that each edition's pass uses for stage 1 (F, B, S) and for sizing R3 and
    // Offset2 (P, L); edition 20 builds them in, edition 30 keeps them in the record.
    switch (edition) {
        case Edition::E20:
            feedback_ = 15;
            base_ = 2.7;
            chain_ = 10;
            parallel_ = 1.2122;
            leg_ = 2.7;
            designVin_ = design.DesignVin;
            designVout_ = design.DesignVout;
            break;
        case Edition::E30:
            feedback_ = design.Stage1Feedback;
            base_ = design.Stage1Base;
            chain_ = (design.ChainB + design.ChainC) + design.ChainA;
            parallel_ =
                (design.Stage2LegB * design.Stage2LegA) / (design.Stage2LegB + design.Stage2LegA);
            leg_ = design.Stage2LegB;
            designVin_ = design.LoVin;
            designVout_ = design.LoVolts;
            break;
    }
    offsetSign_ = design.Offset1 < 0 ? -1 : 1;
    loVin_ = design.LoVin;
    hiVin_ = design.HiVin;
    loVolts_ = design.LoVolts;
    hiVolts_ = design.HiVolts;
    designWiper_ = design.NextWiper;
}

double BoardModel::Gain1(double wiper) const {
    return 1 + feedback_ / (base_ + (wiper * (1 - wiper)) * chain_);
}

double BoardModel::Offset1(double wiper) const {
    return offsetSign_ * ((15 * wiper) / (kQuadC + wiper * (1 - wiper)));
}

double BoardModel::OutputVolts(double sensorVolts, double wiper, double r3ShownOhms) const {
    const double r3 = (r3ShownOhms + 53) / 1000;
    const double gain2 = 1 + r3 / parallel_;
    const double offset2 = (10 * r3) / leg_;
    return gain2 * (Gain1(wiper) * sensorVolts - Offset1(wiper)) - offset2;
}

double BoardModel::R4WiperOhms(double wiper) const {
    // The same grouping as each edition's results, so that the design's own wiper shows alike.
    if (edition_ == Edition::E20) return wiper * 10000 - 77;
    return (wiper * chain_) * 1000 - 77;
}

double BoardModel::DesignPointMiss(double wiper, double r3ShownOhms) const {
    return OutputVolts(designVin_, wiper, r3ShownOhms) - designVout_;
}

std::optional<double> BoardModel::RootNearDesign(double from, double to, int intervals,
                                                 double r3ShownOhms) const {
    // The miss need not be monotonic in the wiper, so the range is scanned for sign changes
    // and each bracket solved; the root nearest the design's wiper wins.
    std::optional<double> best;
    const auto consider = [&](double root) {
        if (!best || std::fabs(root - designWiper_) < std::fabs(*best - designWiper_)) best = root;
    };
    const auto miss = [&](double wiper) { return DesignPointMiss(wiper, r3ShownOhms); };
    double left = from;
    double missLeft = miss(left);
    for (int i = 1; i <= intervals; ++i) {
        const double right = i == intervals ? to : from + (to - from) * i / intervals;
        const double missRight = miss(right);
        if (missLeft == 0) {
            consider(left);
        } else if (missRight != 0 && std::signbit(missLeft) != std::signbit(missRight)) {
            std::uintmax_t iterations = 100;
            const auto [low, high] = boost::math::tools::toms748_solve(
                miss, left, right, missLeft, missRight, boost::math::tools::eps_tolerance<double>(),
                iterations);
            consider(low + (high - low) / 2);
        }
        left = right;
        missLeft = missRight;
    }
    if (missLeft == 0) consider(left);
    return best;
}

std::optional<double> BoardModel::TrimWiper(double r3ShownOhms) const {
    return RootNearDesign(0, 1, 100, r3ShownOhms);
}

std::optional<double> BoardModel::WiperBeyondChain(double r3ShownOhms) const {
    // Short of the model's edges, where |Offset1| grows without bound.
    const double margin = 1e-6;
    // nextafter leaves out exactly 1 here and exactly 0 below, which belong to TrimWiper's range.
    // The side below 0 is searched only when this one yields nothing.
    const std::optional<double> above =
        RootNearDesign(std::nextafter(1.0, 2.0), kModelWiperHigh - margin, 40, r3ShownOhms);
    if (above) return above;
    return RootNearDesign(kModelWiperLow + margin, std::nextafter(0.0, -1.0), 40, r3ShownOhms);
}

}  // namespace velmarq::designer
