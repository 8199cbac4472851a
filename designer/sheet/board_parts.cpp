#include "designer/sheet/board_parts.h"

#include "designer/text/number_text.h"
#include "designer/tolerance/part_tolerance.h"

namespace velmarq::designer {

std::vector<BoardPartToFit> BoardPartsToFit(const DesignState& design, const CircuitModel& model,
                                            const FittedR3& fitted,
                                            const StandardValueRequest& request,
                                            const std::optional<Trimmer>& trimmer) {
    std::vector<BoardPartToFit> parts;
    // A value from a search of the series, its nearest value or a value shared over a site list
    // is the series'; a given R3 and the design's own are no series' values.
    const bool fromSeries = fitted.from == FittedFrom::Nearest ||
                            fitted.from == FittedFrom::BestOption ||
                            fitted.from == FittedFrom::Shared;
    const R3Parts& r3 = fitted.r3.partsOhms;
    for (std::size_t i = 0; i < r3.size(); ++i) {
        std::string name = "R3";
        if (r3.size() > 1) name += static_cast<char>('a' + i);
        parts.push_back({std::move(name), r3[i], fromSeries ? request.series : std::nullopt,
                         fitted.partTolerance, false});
    }
    BoardPartToFit chain;
    // A resistor's tolerance is the same however the sensor is supplied.
    constexpr SensorSupplyWiring kAnyWiring = SensorSupplyWiring::Ratiometric;
    for (const BoardPart& part : model.DescribeBoard(design).parts) {
        // The parts to fit are resistors; the supplies and the amplifiers are not.
        if (QuantityOf(part.role) != PartQuantity::Kilohm) continue;
        BoardPartToFit fixed{std::string(PartName(part.role)),
                             part.nominal * 1000,
                             std::nullopt,
                             DefaultTolerance(part.role, kAnyWiring),
                             part.role == PartRole::Chain,
                             std::string(PartDescription(part.role))};
        if (fixed.trimmer) {
            chain = std::move(fixed);
        } else {
            parts.push_back(std::move(fixed));
        }
    }
    if (chain.name.empty()) return parts;
    if (!trimmer) {
        parts.push_back(std::move(chain));
        return parts;
    }
    const std::optional<double> fixed = DefaultTolerance(PartRole::Stage1Base, kAnyWiring);
    parts.push_back({"R8", trimmer->r8Ohms, SeriesOf(trimmer->r8Ohms), fixed, false,
                     "potentiometer chain, fixed part at the ground end"});
    parts.push_back({"R4", trimmer->r4Ohms, std::nullopt, chain.tolerance, true,
                     "potentiometer chain, the trimmer (" + Rounded(kTrimmerTurns) +
                         " turns) whose wiper is set"});
    parts.push_back({"R9", trimmer->r9Ohms, SeriesOf(trimmer->r9Ohms), fixed, false,
                     "potentiometer chain, fixed part up to the reference"});
    return parts;
}

}  // namespace velmarq::designer
