#pragma once

#include "designer/outputs/json_text.h"
#include "designer/outputs/output_columns.h"

namespace velmarq::designer {

// Writes one value of an output column as the JSON carries it: a number, an integer, true or
// false, or a string; none writes nothing (its member is left out first). The design's writer and
// the tolerance figures' both write their values through it.
void WriteOutputValue(JsonText& json, const OutputValue& value);

}  // namespace velmarq::designer
