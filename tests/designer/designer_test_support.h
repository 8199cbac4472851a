#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/edition_models.h"
#include "designer/design_record.h"

namespace velmarq::designer::testing {

// A design as velmarq-design runs it from entries typed as `typed`.
inline DesignRecord Designed(Edition edition, const EntryTexts& typed,
                             const StandardValueRequest& request = {}) {
    DesignRecord record;
    record.typed = typed;
    RunDesign(record, ModelOf(edition), request, true);
    return record;
}

// A long sweep over the elevation made up for the pictures' tests, row by row: R3 a slow wave
// with a little noise and one spike, the nearest standard R3 a staircase of steps up and down,
// the R4 wiper a wave with no re-trimmed wiper beside it. Every 13th row faults, and so does a
// whole stretch.
struct MadeUpSweep {
    static constexpr std::uint64_t kRows = 1'000'000;
    static constexpr std::uint64_t kSpikeRow = 654'321;
    static constexpr double kSpikeOhms = 9e5;
    static constexpr std::uint64_t kStepRows = 9973;  // rows to a step of the staircase

    static double Elevation(std::uint64_t row) { return 0.5 * static_cast<double>(row); }
    static bool Faults(std::uint64_t row) {
        return row % 13 == 0 || (row >= 300'000 && row < 310'000);
    }
    static double R3(std::uint64_t row) {
        if (row == kSpikeRow) return kSpikeOhms;
        const double noise = static_cast<double>((row * 7919) % 1000) / 100;
        return 3000 + 1000 * std::sin(static_cast<double>(row) / 50'000) + noise;
    }
    static double NearestR3(std::uint64_t row) {
        return 1000 + 100 * static_cast<double>((row / kStepRows) % 7);
    }
    static double R4(std::uint64_t row) {
        return 2000 + 500 * std::cos(static_cast<double>(row) / 70'000);
    }

    static DesignRecord Row(std::uint64_t row) {
        DesignRecord record;
        if (Faults(row)) {
            record.fault = DesignFault::InQuantity(FaultKind::InvalidArgument, "PressureRatio");
            return record;
        }
        record.state.SiteInputs[0] = Elevation(row);
        record.state.R3Ohms = R3(row);
        record.state.R4WiperOhms = R4(row);
        Candidate nearest;
        nearest.role = "nearest";
        nearest.trim.r3Ohms = NearestR3(row);
        record.standard.candidates.push_back(nearest);
        return record;
    }
};

// A C stream that writes into memory (open_memstream), for an OutputSink under test.
class MemoryStream {
  public:
    MemoryStream() : stream_(open_memstream(&data_, &size_)) {}
    ~MemoryStream() {
        std::fclose(stream_);
        std::free(data_);  // open_memstream allocated it
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    std::FILE* get() const { return stream_; }
    // What has been written so far.
    std::string Text() {
        std::fflush(stream_);
        return {data_, size_};
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
};

}  // namespace velmarq::designer::testing
