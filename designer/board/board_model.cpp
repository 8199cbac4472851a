#include "designer/board/board_model.h"

#include <cmath>

#include "core/edition_models.h"
#include "designer/board/nearest_root.h"
#include "designer/board/one_root_trim.h"

namespace velmarq::designer {

BoardModel::BoardModel(const DesignState& design, Edition edition)
    : BoardModel(design, ModelOf(edition)) {}

BoardModel::BoardModel(const DesignState& design, const CircuitModel& model)
    : BoardModel(design, model, model.DescribeBoard(design).Nominal()) {}

BoardModel::BoardModel(const DesignState& design, const CircuitModel& model,
                       const PartValues& parts)
    : model_(model), description_(model.DescribeBoard(design)), stages_(model.Stages(parts)) {
    offsetSign_ = design.Offset1 < 0 ? -1 : 1;
    loVin_ = design.LoVin;
    hiVin_ = design.HiVin;
    loVolts_ = design.LoVolts;
    hiVolts_ = design.HiVolts;
    designWiper_ = design.NextWiper;
    designSensorVolts_ = description_.designPoint.sensorVolts;
}

BoardModel::BoardModel(const DesignState& design, const CircuitModel& model,
                       const PartValues& parts, double designSensorVolts)
    : BoardModel(design, model, parts) {
    designSensorVolts_ = designSensorVolts;
}

double BoardModel::Gain1(double wiper) const { return Stage1Gain(stages_, wiper); }

double BoardModel::Offset1(double wiper) const {
    return offsetSign_ * Stage1OffsetVolts(stages_, wiper);
}

TwoStagesAtR3 BoardModel::StagesAt(double sensorVolts, double r3ShownOhms) const {
    // The shown R3 carries the trim; the model's R3 is in kilohm.
    const double r3 = (r3ShownOhms + description_.trims.r3Ohms) / 1000;
    return {stages_, sensorVolts, r3, offsetSign_};
}

double BoardModel::OutputVolts(double sensorVolts, double wiper, double r3ShownOhms) const {
    return StagesAt(sensorVolts, r3ShownOhms).OutputVolts(wiper);
}

double BoardModel::R4WiperOhms(double wiper) const {
    return model_.ShownR4WiperOhms(wiper, stages_.chain);
}

std::optional<double> BoardModel::RootNearDesign(double from, double to, int intervals,
                                                 double r3ShownOhms) const {
    const TwoStagesAtR3 stages = StagesAt(designSensorVolts_, r3ShownOhms);
    const double wanted = description_.designPoint.outputVolts;
    return NearestRoot([&](double wiper) { return stages.OutputVolts(wiper) - wanted; }, from, to,
                       intervals, designWiper_);
}

std::optional<double> BoardModel::TrimWiper(double r3ShownOhms) const {
    return TrimWiperAt(designSensorVolts_, description_.designPoint.outputVolts, r3ShownOhms);
}

std::optional<double> BoardModel::TrimWiperAt(double sensorVolts, double outputVolts,
                                              double r3ShownOhms) const {
    // A miss with one root on the chain is trimmed from that root's cell alone; the scan finds
    // the nearest of several, and is what proves none.
    const TwoStagesAtR3 stages = StagesAt(sensorVolts, r3ShownOhms);
    if (const std::optional<double> wiper = OneRootTrim(stages, outputVolts)) return wiper;
    return NearestRoot([&](double wiper) { return stages.OutputVolts(wiper) - outputVolts; }, 0, 1,
                       kChainCells, designWiper_);
}

std::optional<double> BoardModel::WiperBeyondChain(double r3ShownOhms) const {
    // Stage 1's gain and offset hold for x inside the roots of base / chain + x (1 - x),
    // (1 -+ sqrt(1 + 4 base / chain)) / 2, where the ground leg's resistance is above 0; beyond
    // them the model means nothing. Short of those edges, where |Offset1| grows without bound.
    const double c = stages_.base / stages_.chain;
    const double low = (1 - std::sqrt(1 + 4 * c)) / 2;
    const double high = (1 + std::sqrt(1 + 4 * c)) / 2;
    const double margin = 1e-6;
    const std::optional<double> above =
        RootNearDesign(std::nextafter(1.0, 2.0), high - margin, 40, r3ShownOhms);
    if (above) return above;
    return RootNearDesign(low + margin, std::nextafter(0.0, -1.0), 40, r3ShownOhms);
}

}  // namespace velmarq::designer
