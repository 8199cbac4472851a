/*
 * Turns a list of part deviations into the output errors left at both ends of the range. Draw
 * applies the deviations to nominal values cached at construction, BoardOf builds a model of the
 * result, and Errors reads that model at a given wiper. Trim solves for the wiper first, while
 * ReadAt takes the caller's. The methods after construction are const and change no member, so
 * draws don't affect one another.
 */
#include "designer/tolerance/drawn_board_trim.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "core/sensor.h"
#include "designer/board/board_model.h"
#include "designer/parts/r3_search.h"

namespace velmarq::designer {

namespace {

// Room for the most parts an R3 is joined from (r3_search.h).
constexpr auto kR3PartSlots = static_cast<std::size_t>(kMostR3Parts);

}  // namespace

// The design is copied but the model is held by reference, so the model must outlive this object.
DrawnBoardTrimmer::DrawnBoardTrimmer(const DesignState& design, const CircuitModel& model,
                                     R3Combination r3, std::vector<ToleratedPart> parts,
                                     SensorSupplyWiring wiring)
    : design_(design),
      model_(model),
      r3_(std::move(r3)),
      parts_(std::move(parts)),
      wiring_(wiring) {
    // Draw copies these parts into a fixed array of kR3PartSlots, so the count is checked once
    // here.
    if (r3_.partsOhms.empty() || r3_.partsOhms.size() > kR3PartSlots) {
        throw std::invalid_argument("DrawnBoardTrimmer: R3 is fitted as one to three parts");
    }
    for (const ToleratedPart& part : parts_) inVolts_.push_back(part.InVolts() ? 1 : 0);
    const BoardDescription board = model.DescribeBoard(design);
    nominalParts_ = board.Nominal();
    designSensorVolts_ = board.designPoint.sensorVolts;
    designEnd_ = board.designPoint.end;
}

DrawnBoard DrawnBoardTrimmer::Draw(std::span<const double> deviations) const {
    if (deviations.size() != parts_.size()) {
        throw std::invalid_argument("DrawnBoardTrimmer: one deviation for each part");
    }
    DrawnBoard drawn;
    drawn.parts = nominalParts_;
    std::array<double, kR3PartSlots> r3Parts{};
    const std::size_t r3Count = r3_.partsOhms.size();
    for (std::size_t i = 0; i < r3Count; ++i) r3Parts.at(i) = r3_.partsOhms[i];
    // Deviations are matched to parts by index. Resistors and supplies start from nominal, so two
    // entries for one role compound, while span and offset are assigned and a later entry replaces
    // an earlier one.
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const ToleratedPart& part = parts_[i];
        const double deviation = deviations[i];
        switch (part.kind) {
            case ToleranceKind::BoardPart:
                if (inVolts_[i] != 0) {
                    drawn.parts[part.role] = drawn.parts[part.role] + deviation;
                } else {
                    // A deviation of 0.01 takes 10 to 10.1; in the volts branch above, 0.002 takes
                    // 0 to 0.002.
                    drawn.parts[part.role] = drawn.parts[part.role] * (1 + deviation);
                }
                break;
            case ToleranceKind::R3Part:
                r3Parts.at(part.r3Index) = r3Parts.at(part.r3Index) * (1 + deviation);
                break;
            case ToleranceKind::SensorSpan:
                drawn.span = deviation;
                break;
            case ToleranceKind::SensorOffset:
                drawn.offsetVolts = deviation;
                break;
        }
    }
    drawn.r3Ohms = JoinedOhms(r3_.connection, std::span(r3Parts.data(), r3Count));
    const double nominalSupply = nominalParts_[PartRole::SensorSupply];
    // Computed after the loop because it reads the drawn parts. Passing 1 as the volts yields a
    // plain factor, which SensorVolts multiplies by.
    drawn.sensorSupplyShare = SensorVoltsOnSupply(
        1, SensorSupplyVolts(drawn.parts, nominalParts_, wiring_), nominalSupply);
    return drawn;
}

// The model's design point is what the drawn sensor gives there, not the nominal volts, so a trim
// absorbs the sensor's own error at that end.
BoardModel DrawnBoardTrimmer::BoardOf(const DrawnBoard& drawn) const {
    return {design_, model_, drawn.parts, drawn.SensorVolts(designSensorVolts_)};
}

DrawnBoardTrim DrawnBoardTrimmer::Errors(const DrawnBoard& drawn, const BoardModel& board,
                                         double wiper) const {
    // The sign is kept: an output of 5.002 V where 5 V is wanted gives +2 mV.
    const auto error = [&](double vin, double wanted) {
        return (board.OutputVolts(drawn.SensorVolts(vin), wiper, drawn.r3Ohms) - wanted) * 1000;
    };
    return {
        .trimmable = true,
        .wiper = wiper,
        .loMillivolts = error(design_.LoVin, design_.LoVolts),
        .hiMillivolts = error(design_.HiVin, design_.HiVolts),
        .r3Ohms = drawn.r3Ohms,
    };
}

DrawnBoardTrim DrawnBoardTrimmer::Trim(std::span<const double> deviations) const {
    const DrawnBoard drawn = Draw(deviations);
    const BoardModel board = BoardOf(drawn);
    const std::optional<double> wiper = board.TrimWiper(drawn.r3Ohms);
    // The default result has trimmable false and every figure 0, so callers must test the flag
    // before reading the errors.
    if (!wiper) return {};
    DrawnBoardTrim trim = Errors(drawn, board, *wiper);
    // Trimmed at the design point on its own sensor, the board's error there is 0 by
    // construction, whatever the root's last bits leave.
    if (designEnd_ == DesignEnd::Low) {
        trim.loMillivolts = 0;
    } else {
        trim.hiMillivolts = 0;
    }
    return trim;
}

// Neither overload solves for a wiper or zeroes the design end, so both ends may show an error,
// and trimmable comes back true whatever wiper is passed.
DrawnBoardTrim DrawnBoardTrimmer::ReadAt(std::span<const double> deviations, double wiper) const {
    return ReadAt(Draw(deviations), wiper);
}

DrawnBoardTrim DrawnBoardTrimmer::ReadAt(const DrawnBoard& board, double wiper) const {
    return Errors(board, BoardOf(board), wiper);
}

DrawnBoardTrim DrawnBoardTrimmer::Nominal() const {
    const std::vector<double> none(parts_.size(), 0.0);
    return Trim(none);
}

}  // namespace velmarq::designer
