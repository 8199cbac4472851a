#pragma once

#include <optional>

#include "core/board.h"

namespace velmarq::designer {

// The chain's cells that a trim scans for the root nearest the design's wiper (nearest_root.h).
inline constexpr int kChainCells = 100;

// The wiper on [0, 1] at which the two stages `stages` give `outputVolts`, when it can be proven
// from the stages' constants that the miss has one root on the chain: then it is the root the
// scan NearestRoot(miss, 0, 1, kChainCells, reference) finds, to the bit, for any reference,
// found from the two ends of one cell instead of a scan. Nothing when it cannot be proven (two
// roots or none on the chain, a root at or next to a cell's end); the scan must run then.
std::optional<double> OneRootTrim(const TwoStagesAtR3& stages, double outputVolts);

}  // namespace velmarq::designer
