/*
 * Compares two design records and names the first mismatch. Tables pair a field's name with its
 * pointer to member, and one loop per table reads both records through that pointer. The function
 * returns at the first mismatch, looking at the doubles, then SiteInputs, the integers and last
 * the flag.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/design_state.h"

namespace velmarq::testing {

// The first field, by name, in which two records hold different bits (a NaN equals itself, 0 is
// not -0), or nothing when they hold the same values everywhere.
inline std::optional<std::string> FirstDifference(const DesignState& a, const DesignState& b) {
    // A change in the record's size stops the build here, before the lists can quietly fall behind
    // it.
    static_assert(sizeof(DesignState) == 272,
                  "a new field of the record belongs in the lists here");
    using Record = DesignState;
    // Row order decides which name is returned when several fields differ: if both Wiper and V3
    // changed, the answer is "Wiper".
    const std::pair<const char*, double Record::*> doubles[] = {
        {"PressureRatio", &Record::PressureRatio},
        {"Wiper", &Record::Wiper},
        {"R3Factor", &Record::R3Factor},
        {"NextWiper", &Record::NextWiper},
        {"Stage1Base", &Record::Stage1Base},
        {"ChainB", &Record::ChainB},
        {"ChainC", &Record::ChainC},
        {"Stage2LegB", &Record::Stage2LegB},
        {"Stage2LegA", &Record::Stage2LegA},
        {"SupplyVolts", &Record::SupplyVolts},
        {"LoVolts", &Record::LoVolts},
        {"HiVolts", &Record::HiVolts},
        {"DesignVout", &Record::DesignVout},
        {"V3", &Record::V3},
        {"LoVin", &Record::LoVin},
        {"HiVin", &Record::HiVin},
        {"DesignVin", &Record::DesignVin},
        {"OverallGain", &Record::OverallGain},
        {"Gain1", &Record::Gain1},
        {"Gain2", &Record::Gain2},
        {"Offset2", &Record::Offset2},
        {"Offset1", &Record::Offset1},
        {"QuadB", &Record::QuadB},
        {"QuadC", &Record::QuadC},
        {"DesignFraction", &Record::DesignFraction},
        {"R3Ohms", &Record::R3Ohms},
        {"R4WiperOhms", &Record::R4WiperOhms},
    };
    // Plain != is enough for these, since each 16-bit value has a single bit pattern.
    const std::pair<const char*, std::int16_t Record::*> integers[] = {
        {"Stage1Feedback", &Record::Stage1Feedback},
        {"ChainA", &Record::ChainA},
        {"QuadA", &Record::QuadA},
        {"PassCount", &Record::PassCount},
    };
    // With == a NaN would differ from itself and -0.0 would pass for 0.0. As integers, 0.0 is 0
    // while -0.0 has its top bit set.
    const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
    for (const auto& [name, field] : doubles) {
        if (bits(a.*field) != bits(b.*field)) return name;
    }
    for (int i = 0; i < 3; ++i) {
        if (bits(a.SiteInputs[i]) != bits(b.SiteInputs[i])) {
            return "SiteInputs[" + std::to_string(i) + "]";
        }
    }
    for (const auto& [name, field] : integers) {
        if (a.*field != b.*field) return name;
    }
    // Reached only when all the comparisons above matched.
    if (a.IsInitialized != b.IsInitialized) return "IsInitialized";
    return std::nullopt;
}

}  // namespace velmarq::testing
