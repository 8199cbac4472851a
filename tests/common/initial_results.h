#pragma once

#include <string_view>

#include "core/edition.h"

namespace velmarq::testing {

// The results box after one Calculate on the initial entries, as each program shows it: the
// figures every test of the results text, the window and the report is held to.
inline constexpr std::string_view kEdition20InitialResults =
    "R3 = 3420. Ohms\r\n"
    "R4 wiper to GND = 3762. Ohms\r\n"
    "LoVin = 3.792 Volts\r\n"
    "HiVin = 4.249 Volts\r\n"
    "Gain, 1st stage = 3.9613\r\n"
    "Gain, 2nd stage = 3.8654\r\n"
    "Overall Gain = 15.3122\r\n"
    "V3 (pin 3) = 5.4625 Volts\r\n"
    "Bias, 1st stage = 2.8699 Volts\r\n"
    "Bias, 2nd stage = 3.3281 Volts";

inline constexpr std::string_view kEdition30InitialResults =
    "R3 = 1813. Ohms\r\n"
    "R4 wiper to GND = 3651. Ohms\r\n"
    "LoVin = 3.792 Volts\r\n"
    "HiVin = 4.249 Volts\r\n"
    "Gain, 1st stage = 4.0306\r\n"
    "Gain, 2nd stage = 3.799\r\n"
    "Overall Gain = 15.3122\r\n"
    "V3 (pin 3) = 3.6036 Volts\r\n"
    "Bias, 1st stage = 2.8977 Volts\r\n"
    "Bias, 2nd stage = 3.2745 Volts";

// The golden results of `edition`. Every edition of the list is named here, so a new edition
// fails to build until its figures are written down above.
constexpr std::string_view InitialResults(Edition edition) {
    switch (edition) {
        case Edition::E20:
            return kEdition20InitialResults;
        case Edition::E30:
            return kEdition30InitialResults;
    }
    return "<no golden results for this edition>";
}

}  // namespace velmarq::testing
