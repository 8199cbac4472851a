#pragma once

#include <string>

#include "core/board.h"
#include "core/design_state.h"
#include "designer/tolerance/tolerance_report.h"

namespace velmarq::designer {

// The tolerance blocks of one design as the text output shows them: the board and the parts
// varied, the worst case with the sensitivities and their root-sum-square, the Monte Carlo; each
// error in mV, in % of the span and in hPa. Figures of the program's model.
std::string ToleranceText(const ToleranceReport& report, const DesignState& design);

// What the text says in their place for a design with no R3 to fit.
inline constexpr const char* kNoBoardToAnalyse =
    "Tolerances: R3 is not positive, so there is no board to analyse.\n";

// The table of --list-parts: each part the analysis varies on `board` with its nominal value,
// unit and tolerance, and each part of `description` that it leaves out, and why.
std::string PartsListText(const TolerancedBoard& board, const BoardDescription& description,
                          const Bench& bench, Edition edition);

}  // namespace velmarq::designer
