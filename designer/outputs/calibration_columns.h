#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "designer/calibration/calibration.h"
#include "designer/outputs/output_columns.h"

namespace velmarq::designer {

// The calibration's values as JSON ("Calibration": {...}) and CSV ("calibration_SetOutputVolts")
// carry them, each declared once as output_columns.h declares the record's. A figure of the trim
// needs a wiper that trims the board; the best test point one somewhere in the span; the second
// reading the select-on-test table. Pressures are in the unit the test pressure was typed in.
using CalibrationColumn = OutputColumn<Calibration>;
using SelectOnTestColumn = OutputColumn<SelectOnTestRow>;

namespace calibration_columns {

template <double TestPressureTrim::*Member>
OutputValue Trimmed(const Calibration& c, std::size_t /*index*/) {
    if (!c.test.wiper) return {};
    return c.test.*Member;
}

template <ErrorFigures TestPressureTrim::*End, double ErrorFigures::*Unit>
OutputValue ErrorLeft(const Calibration& c, std::size_t /*index*/) {
    if (!c.test.wiper) return {};
    return c.test.*End.*Unit;
}

template <double ErrorFigures::*Unit>
OutputValue BestLargest(const Calibration& c, std::size_t /*index*/) {
    if (!c.best) return {};
    return std::fabs(c.best->Largest().*Unit);
}

// The lowest of the rows' low ends, or the highest of their high ends.
template <double SelectOnTestRow::*End>
OutputValue WidestBand(const Calibration& c, std::size_t /*index*/) {
    if (!c.selectOnTest || c.selectOnTest->rows.empty()) return {};
    constexpr bool kLow = End == &SelectOnTestRow::remainingLowMillivolts;
    double widest = c.selectOnTest->rows.front().*End;
    for (const SelectOnTestRow& row : c.selectOnTest->rows) {
        widest = kLow ? std::min(widest, row.*End) : std::max(widest, row.*End);
    }
    return widest;
}

}  // namespace calibration_columns

inline constexpr CalibrationColumn kCalibrationColumns[] = {
    {"TestPressure", "as typed",
     [](const Calibration& c, std::size_t) -> OutputValue { return c.testPressureTyped.value; }},
    {"TestPressureUnit", "",
     [](const Calibration& c, std::size_t) -> OutputValue { return c.testPressureTyped.unit; }},
    {"AtDesignPoint", "",
     [](const Calibration& c, std::size_t) -> OutputValue { return c.atDesignPoint; }},
    {"R3Ohms", "Ohms",
     [](const Calibration& c, std::size_t) -> OutputValue { return c.fitted.r3.Ohms(); }},
    {"R3FittedFrom", "",
     [](const Calibration& c, std::size_t) -> OutputValue {
         return FittedFromText(c.fitted.from);
     }},
    {"SetOutputVolts", "V",
     [](const Calibration& c, std::size_t) -> OutputValue { return c.test.setOutputVolts; }},
    {"Trimmable", "",
     [](const Calibration& c, std::size_t) -> OutputValue { return c.test.wiper.has_value(); }},
    {"R4WiperOhms", "Ohms", calibration_columns::Trimmed<&TestPressureTrim::r4WiperOhms>},
    {"MillivoltsPerOhm", "mV/Ohm",
     calibration_columns::Trimmed<&TestPressureTrim::millivoltsPerOhm>},
    {"HectopascalsPerOhm", "hPa/Ohm",
     calibration_columns::Trimmed<&TestPressureTrim::hectopascalsPerOhm>},
    {"LoErrorMillivolts", "mV",
     calibration_columns::ErrorLeft<&TestPressureTrim::lo, &ErrorFigures::millivolts>},
    {"HiErrorMillivolts", "mV",
     calibration_columns::ErrorLeft<&TestPressureTrim::hi, &ErrorFigures::millivolts>},
    {"LoErrorHectopascals", "hPa",
     calibration_columns::ErrorLeft<&TestPressureTrim::lo, &ErrorFigures::hectopascals>},
    {"HiErrorHectopascals", "hPa",
     calibration_columns::ErrorLeft<&TestPressureTrim::hi, &ErrorFigures::hectopascals>},
    {"BestTestPressure", "as typed",
     [](const Calibration& c, std::size_t) -> OutputValue {
         if (!c.best) return {};
         return ReadingIn(c.best->readingInHg, c.testPressureTyped.unit);
     }},
    {"BestLargestErrorMillivolts", "mV",
     calibration_columns::BestLargest<&ErrorFigures::millivolts>},
    {"BestLargestErrorHectopascals", "hPa",
     calibration_columns::BestLargest<&ErrorFigures::hectopascals>},
    {"SecondPressure", "as typed",
     [](const Calibration& c, std::size_t) -> OutputValue {
         if (!c.selectOnTest) return {};
         return ReadingIn(c.selectOnTest->secondReadingInHg, c.testPressureTyped.unit);
     }},
    {"SecondSetOutputVolts", "V",
     [](const Calibration& c, std::size_t) -> OutputValue {
         if (!c.selectOnTest) return {};
         return c.selectOnTest->setOutputVolts;
     }},
    {"TestPressureAbsoluteHectopascals", "hPa",
     [](const Calibration& c, std::size_t) -> OutputValue { return c.testAbsoluteHectopascals; }},
    {"SecondPressureAbsoluteHectopascals", "hPa",
     [](const Calibration& c, std::size_t) -> OutputValue {
         if (!c.selectOnTest) return {};
         return c.selectOnTest->secondAbsoluteHectopascals;
     }},
    {"LineMillivoltsPerHectopascal", "mV/hPa",
     [](const Calibration& c, std::size_t) -> OutputValue {
         return c.lineMillivoltsPerHectopascal;
     }},
    // The select-on-test table in one row of a CSV: the widest band of its rows, what a board
    // that finds any row keeps at both ends (99.73 % of them), and how many rows give their
    // worst case for too few boards.
    {"SelectOnTestRemainingLowMillivolts", "mV",
     calibration_columns::WidestBand<&SelectOnTestRow::remainingLowMillivolts>},
    {"SelectOnTestRemainingHighMillivolts", "mV",
     calibration_columns::WidestBand<&SelectOnTestRow::remainingHighMillivolts>},
    {"SelectOnTestWorstCaseRows", "",
     [](const Calibration& c, std::size_t) -> OutputValue {
         if (!c.selectOnTest) return {};
         std::uint64_t rows = 0;
         for (const SelectOnTestRow& row : c.selectOnTest->rows) {
             if (row.remainingBasis == RemainingBasis::WorstCase) ++rows;
         }
         return rows;
     }},
};

// A row of the select-on-test table, beside its parts and their connection.
inline constexpr SelectOnTestColumn kSelectOnTestColumns[] = {
    {"MeasuredErrorMillivolts", "mV",
     [](const SelectOnTestRow& row, std::size_t i) -> OutputValue {
         return i == 0 ? row.measuredFromMillivolts : row.measuredToMillivolts;
     },
     2},
    {"Ohms", "Ohms",
     [](const SelectOnTestRow& row, std::size_t) -> OutputValue { return row.r3.Ohms(); }},
    {"RemainingErrorMillivolts", "mV",
     [](const SelectOnTestRow& row, std::size_t i) -> OutputValue {
         return i == 0 ? row.remainingLowMillivolts : row.remainingHighMillivolts;
     },
     2},
    {"RemainingErrorBasis", "",
     [](const SelectOnTestRow& row, std::size_t) -> OutputValue {
         return RemainingBasisName(row.remainingBasis);
     }},
    {"RemainingErrorBoards", "",
     [](const SelectOnTestRow& row, std::size_t) -> OutputValue { return row.remainingBoards; }},
    {"Keep", "", [](const SelectOnTestRow& row, std::size_t) -> OutputValue { return row.keep; }},
};

// The CSV column of a calibration value: "calibration_SetOutputVolts".
inline constexpr std::string_view kCalibrationCsvPrefix = "calibration_";

// The CSV column of the warnings, and what joins several in it.
inline constexpr std::string_view kWarningsColumn = "warnings";
inline constexpr std::string_view kWarningsJoint = " | ";

}  // namespace velmarq::designer
