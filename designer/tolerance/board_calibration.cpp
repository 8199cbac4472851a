/*
 * Gives each calibration procedure its fixed output name.
 */
#include "designer/tolerance/board_calibration.h"

namespace velmarq::designer {

std::string_view ProcedureName(Procedure procedure) {
    switch (procedure) {
        case Procedure::DesignPoint:
            return "design-point";
        case Procedure::TestPressure:
            return "test-pressure";
        case Procedure::SelectOnTest:
            return "select-on-test";
    }
    // Reached only by a value that is none of the three enumerators.
    return "?";
}

}  // namespace velmarq::designer
