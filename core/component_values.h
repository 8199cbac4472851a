#pragma once

#include <cstdint>

#include "core/edition.h"
#include "core/edition_list.h"

namespace velmarq {

// The component values of a circuit whose edition keeps them in the design record instead of
// building them into its formulas. Initialize copies them into the DesignState fields of the
// same names; the edition's design pass reads them from there. Kilohm, SupplyVolts in volt.
//
// Each edition's table stands in its own folder (core/editionN/), which defines
// EditionNComponentValues(); Initialize, which never includes an edition's headers, reaches it
// through ComponentValuesOf.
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

// The component values that `edition`'s Initialize sets, or nullptr for an edition that builds
// its constants into its formulas (edition 20). Every edition N of the list defines
// EditionNComponentValues() in core/editionN/, so a new edition fails to link until it says
// which it is.
const ComponentValues* ComponentValuesOf(Edition edition);

#define VELMARQ_DECLARE_COMPONENT_VALUES(number) \
    const ComponentValues* Edition##number##ComponentValues();
VELMARQ_FOR_EACH_EDITION(VELMARQ_DECLARE_COMPONENT_VALUES)
#undef VELMARQ_DECLARE_COMPONENT_VALUES

}  // namespace velmarq
