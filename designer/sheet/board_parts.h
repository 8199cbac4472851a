#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/circuit_model.h"
#include "core/design_state.h"
#include "designer/parts/fitted_r3.h"
#include "designer/parts/standard_value_report.h"
#include "designer/parts/standard_values.h"
#include "designer/tolerance/trimmer_sizing.h"

namespace velmarq::designer {

// One part to fit on a designed board, by the name the design sheet and the parts list give it.
struct BoardPartToFit {
    std::string name;  // "R3", or "R3a", "R3b", ... for joined parts; else core/board.h's PartName
    double ohms = 0;
    std::optional<Series> series;     // the series its value is taken from, when one is
    std::optional<double> tolerance;  // as a fraction, when one is known
    bool trimmer = false;             // the potentiometer chain, or its R4, set by its wiper
    std::string description{};        // what it does, in words; empty for R3's parts
};

// The parts of the board of `design` (a record after a Calculate) with R3 as `fitted`: R3's
// parts first, with the series they were chosen from and their tolerance, then each fixed part
// that the edition's model describes, in the order of kPartRoles, at its default tolerance
// (part_tolerance.h), the chain's total last, or with `trimmer` its parts R8, R4 and R9 from the
// ground end up. The supply is no part and is left out.
std::vector<BoardPartToFit> BoardPartsToFit(const DesignState& design, const CircuitModel& model,
                                            const FittedR3& fitted,
                                            const StandardValueRequest& request,
                                            const std::optional<Trimmer>& trimmer = std::nullopt);

}  // namespace velmarq::designer
