#pragma once

#include <string>
#include <string_view>

#include "core/design_state.h"

namespace velmarq {

// Masks of the result lines: whole ohms, volts to three places, four places.
inline constexpr std::string_view kOhmsMask = "#####.";
inline constexpr std::string_view kVoltsMask = "#.###";
inline constexpr std::string_view kFourPlacesMask = "##.####";

// Formats a finite double by a digit mask: the value is first written to 15 significant
// digits; that decimal is rounded, halves away from zero, to as many places as the mask has
// '#' after its point; then come the integer digits without leading zeros (none below 1), the
// point always, and the kept places without trailing zeros. '.' is the point on every locale.
// A negative value that rounds to zero shows no sign. Throws std::invalid_argument for a value
// that is not finite and for a mask of more than eight places.
std::string FormatMasked(double value, std::string_view mask);

// The ten result lines of the latest pass (R3, R4 wiper to GND, LoVin, HiVin, the three gains,
// V3 and the two biases), joined by CR LF with none after the last. Bias1 = Offset1 / Gain1 and
// Bias2 = Offset2 / Gain2 are formed here; a zero gain throws DesignFault.
std::string BuildResultsText(const DesignState& state);
// The same lines appended to `text`, so that a run of many designs reuses one buffer; `text` is
// left as it was when a gain is zero.
void AppendResultsText(std::string& text, const DesignState& state);

}  // namespace velmarq
