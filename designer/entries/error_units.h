#pragma once

#include <string_view>

#include "core/design_state.h"

namespace velmarq::designer {

// An output error said three ways: in millivolts, in percent of the wanted output span
// HiVolt - LoVolt, and in hectopascals of the barometric reading, through the span's millivolts
// per hectopascal. What an error in mV costs the reading is the figure a barometer is judged by.
struct ErrorFigures {
    double millivolts = 0;
    double percentOfSpan = 0;
    double hectopascals = 0;
};

// The three units of an error, in the order every output gives them.
enum class ErrorUnit { Millivolts, PercentOfSpan, Hectopascals };
inline constexpr ErrorUnit kErrorUnits[] = {ErrorUnit::Millivolts, ErrorUnit::PercentOfSpan,
                                            ErrorUnit::Hectopascals};

// "mV", "% of the span", "hPa", for sentences and tables.
std::string_view ErrorUnitText(ErrorUnit unit);
// "Millivolts", "PercentOfSpan", "Hectopascals", as JSON keys and CSV columns spell them.
std::string_view ErrorUnitKey(ErrorUnit unit);

// The scale of one design: its output span and its reading span.
class ErrorScale {
  public:
    // From a designed record: LoVolts, HiVolts and the readings SiteInputs[1], [2] (inHg).
    explicit ErrorScale(const DesignState& design);

    ErrorFigures Of(double errorMillivolts) const;
    // An error of `errorMillivolts` in `unit`, as Of gives it.
    double In(ErrorUnit unit, double errorMillivolts) const;
    // The millivolts of an error of `value` in `unit`.
    double MillivoltsOf(double value, ErrorUnit unit) const;
    // Whether a larger error in mV is a smaller one in `unit`: in % of a falling span (HiVolt
    // below LoVolt), and in hPa where the output falls as the reading rises; a minimum in mV is
    // then a maximum in `unit`.
    bool Reverses(ErrorUnit unit) const;
    // Millivolts of output per hectopascal of reading (negative for a falling output).
    double MillivoltsPerHectopascal() const { return millivoltsPerHectopascal_; }
    double SpanMillivolts() const { return spanMillivolts_; }

  private:
    double spanMillivolts_ = 0;
    double millivoltsPerHectopascal_ = 0;
};

}  // namespace velmarq::designer
