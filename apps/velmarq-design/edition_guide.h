#pragma once

#include <string>

#include "core/edition.h"

namespace velmarq::design_cli {

// Each edition as the board it is, for a user choosing one, from the edition's own model: its
// parts ("stage 1 15k over 2.7k, stage-2 legs 2.2k and 2.7k, a 10k chain") and where it designs
// and trims ("designed and trimmed at the high end of the span").
struct EditionBoard {
    std::string parts;
    std::string designEnd;
};
EditionBoard EditionBoardOf(Edition edition);

// The lines of --help and of a missing --edition that say how to choose, each begun with
// `indent`: two lines per edition, and how to compare them.
std::string EditionGuide(const std::string& indent);

}  // namespace velmarq::design_cli
