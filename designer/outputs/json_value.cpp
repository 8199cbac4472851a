/*
 * Picks the JsonText call by the type the variant holds; that call also places any array
 * separator.
 */
#include "designer/outputs/json_value.h"

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <variant>

namespace velmarq::designer {

void WriteOutputValue(JsonText& json, const OutputValue& value) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // A monostate matches no branch, so WriteMember tests for it before writing a key,
            // which would otherwise lack its value.
            if constexpr (std::is_same_v<V, double>) {
                // NaN or infinity becomes null here.
                json.Number(v);
            } else if constexpr (std::is_same_v<V, std::uint64_t>) {
                json.Integer(v);
            } else if constexpr (std::is_same_v<V, bool>) {
                json.Bool(v);
            } else if constexpr (std::is_same_v<V, std::string_view>) {
                json.String(v);
            }
        },
        value);
}

}  // namespace velmarq::designer
