#pragma once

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

// The scale of one design: its output span and its reading span.
class ErrorScale {
  public:
    // From a designed record: LoVolts, HiVolts and the readings SiteInputs[1], [2] (inHg).
    explicit ErrorScale(const DesignState& design);

    ErrorFigures Of(double errorMillivolts) const;
    // Millivolts of output per hectopascal of reading (negative for a falling output).
    double MillivoltsPerHectopascal() const { return millivoltsPerHectopascal_; }
    double SpanMillivolts() const { return spanMillivolts_; }

  private:
    double spanMillivolts_ = 0;
    double millivoltsPerHectopascal_ = 0;
};

}  // namespace velmarq::designer
