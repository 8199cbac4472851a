#pragma once

#include <cstdint>

#include "core/edition.h"

namespace velmarq {

// The component values of a circuit whose edition keeps them in the design record instead of
// building them into its formulas. Initialize copies them into the DesignState fields of the
// same names; the edition's design pass reads them from there. Kilohm, SupplyVolts in volt.
//
// The tables stand here, in the core, and not in their edition's folder: Initialize is part of
// the core, and the core never includes an edition's own headers.
struct ComponentValues {
    double SupplyVolts;
    std::int16_t ChainA;          // first resistance of the potentiometer chain
    std::int16_t Stage1Feedback;  // feedback resistance of stage 1
    double Stage1Base;            // fixed ground-leg resistance of stage 1
    double ChainB;                // second resistance of the potentiometer chain
    double ChainC;                // third resistance of the potentiometer chain
    double Stage2LegB;            // input-leg resistance B of stage 2
    double Stage2LegA;            // input-leg resistance A of stage 2
};

// Edition 30's circuit (core/edition30/): a 9.4 kilohm chain of 2 + 5.6 + 1.8, stage 1 with
// 15 kilohm over 2.7 kilohm plus the wiper's share, stage 2 on legs of 1.5 and 1.2 kilohm, 5 V.
inline constexpr ComponentValues kEdition30Components = {
    .SupplyVolts = 5.0,
    .ChainA = 2,
    .Stage1Feedback = 15,
    .Stage1Base = 2.7,
    .ChainB = 5.6,
    .ChainC = 1.8,
    .Stage2LegB = 1.5,
    .Stage2LegA = 1.2,
};

// The component values that `edition`'s Initialize sets, or nullptr for an edition that builds
// its constants into its formulas (edition 20). Every edition of the list is named in its
// definition, so a new edition fails the build until it says which it is.
const ComponentValues* ComponentValuesOf(Edition edition);

}  // namespace velmarq
