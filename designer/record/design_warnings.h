#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "core/design_state.h"
#include "core/entry_texts.h"
#include "designer/entries/reading_units.h"
#include "designer/parts/r3_combination.h"

namespace velmarq::designer {

// Results that no board can have. The design is shown as computed, as the windows show it; a
// warning beside it says what is out of reach and what was most likely typed wrong — most often
// a reading in hPa typed without its unit and so read as inHg.
enum class WarningKind {
    SensorVoltage,  // a reading gives a sensor voltage outside what the sensor can give
    NegativeGain,   // a stage or the whole has a negative gain
    NegativeR3,     // R3 comes out at zero or below
    WiperOffChain,  // the wiper would sit beyond an end of the chain
    StageOutput,    // a stage's output leaves what the board's supply can reach
    // a --tolerance of a part of R3 that the R3 fitted has not: the search's best came of fewer
    // parts than --r3-parts allows, which no check before the run can know
    UnusedTolerance,
};
inline constexpr std::size_t kWarningKindCount = 6;

// "sensor voltage", "negative gain", ... for a summary line.
std::string_view WarningKindName(WarningKind kind);

struct DesignWarning {
    WarningKind kind;
    std::string text;  // one sentence for the user: what, and the likely cause
};

// A design's warnings, in order. A list kept from design to design (a thread's record in a run)
// keeps the texts of the warnings it held, with their room, for the next design's to be written
// into: a sweep whose rows warn then allocates nothing for their texts once they have grown.
class DesignWarnings {
  public:
    const DesignWarning* begin() const { return all_.data(); }
    const DesignWarning* end() const { return all_.data() + size_; }
    const DesignWarning* data() const { return all_.data(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const DesignWarning& operator[](std::size_t i) const { return all_.at(i); }

    // No warnings; the texts keep their room.
    void clear() { size_ = 0; }
    // A warning of `kind` at the end, whose text, empty, the caller writes.
    std::string& Add(WarningKind kind);
    void push_back(DesignWarning warning);

  private:
    std::vector<DesignWarning> all_;  // the first size_ are the list; the rest keep their room
    std::size_t size_ = 0;
};

// The stage outputs that a board can give: from ground to the 10 V from which stage 2's offset is
// drawn. The board's description names no rail for the amplifiers, so this is the highest voltage
// the model knows on the board.
inline constexpr double kStageOutputLowVolts = 0;
inline constexpr double kStageOutputHighVolts = kStage2OffsetVolts;

// The warnings for a design calculated from `typed` (the entries as typed, units and all) that
// left `design`, in the order of the kinds above; none for a board that can be built.
DesignWarnings WarningsFor(const EntryTexts& typed, const DesignState& design);
// The same into `warnings`, emptied first.
void WarningsFor(const EntryTexts& typed, const DesignState& design, DesignWarnings& warnings);

// The warning for a test pressure (--test-pressure) that gives the design's sensor a voltage it
// cannot give; nothing for one it can.
std::optional<DesignWarning> TestPressureWarning(const TypedReading& reading,
                                                 const DesignState& design);

// The warning for an R3 given with --r3 (`r3`, written back in it as "3.3k+150") whose board,
// the wiper re-trimmed (`trimmed`), would give `loVolts` or `hiVolts` below ground, which no
// stage of a board without a negative supply gives, added to `warnings`; none otherwise. (Above
// the 10 V the model knows, a stage might still reach its rail, which the description does not
// name; the error figures say how far off it is.)
void GivenR3Warning(const R3Combination& r3, bool trimmed, double loVolts, double hiVolts,
                    DesignWarnings& warnings);

// The warning for `--tolerance NAME=VALUE` (`setting`, as typed back) that names a part of R3
// which the R3 fitted (`fittedR3`, as written, of `parts` parts) has not, so that it is not used.
DesignWarning UnusedToleranceWarning(std::string_view setting, std::string_view fittedR3,
                                     std::size_t parts);

// The warnings of a sweep or a site list, kept once per kind: the first text of each kind and
// the number of designs that had it.
class WarningTally {
  public:
    void Add(std::span<const DesignWarning> warnings);
    // Adds the tally of the designs that came after these (a later batch of a run's rows).
    void Merge(const WarningTally& later);
    bool Any() const { return designsWarned_ > 0; }
    // One line per kind met, in the order of the kinds: its first text, and when more than one
    // design had it, "(in 12 of 40 designs)".
    std::vector<std::string> Lines(std::uint64_t designs) const;

  private:
    struct Seen {
        std::string first;
        std::uint64_t designs = 0;
    };
    std::array<Seen, kWarningKindCount> kinds_;
    std::uint64_t designsWarned_ = 0;
};

}  // namespace velmarq::designer
