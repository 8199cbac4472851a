#pragma once

#include <optional>

#include "designer/entries/reading_units.h"
#include "designer/tolerance/bench.h"

namespace velmarq::designer {

// What was asked of the calibration (calibration.h): the test pressure, or the edition's design
// point without one, and whether the select-on-test table is wanted. Either asks for it.
struct CalibrationRequest {
    std::optional<TypedReading> testPressure{};  // sea-level corrected
    bool selectOnTest = false;
    // The bench the boards of the tolerance analysis are calibrated on (--meter-error,
    // --trim-step, --pressure-error).
    Bench bench = kCarefulBench;

    bool Asked() const { return testPressure.has_value() || selectOnTest; }
};

}  // namespace velmarq::designer
