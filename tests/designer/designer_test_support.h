#pragma once

#include <csv.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <ios>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "core/design_iteration.h"
#include "core/edition_models.h"
#include "designer/outputs/record_writer.h"
#include "designer/outputs/writer_for_format.h"
#include "designer/parts/fitted_r3.h"
#include "designer/record/design_record.h"
#include "designer/sheet/figures.h"
#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/tolerances.h"
#include "tests/core/test_support.h"

namespace velmarq::designer {

// How a test names a series it runs with: "E96", not its bytes (an edition and entries are
// named in tests/core/test_support.h).
inline void PrintTo(Series series, std::ostream* os) { *os << SeriesName(series); }

}  // namespace velmarq::designer

namespace velmarq::designer::testing {

// A design as velmarq-design runs it from entries typed as `typed`.
inline DesignRecord Designed(Edition edition, const EntryTexts& typed,
                             const DesignRequest& request = {}) {
    DesignRecord record;
    record.typed = typed;
    RunDesign(record, ModelOf(edition), request, true);
    return record;
}

// The same with standard values alone asked for: no tolerance analysis, no calibration.
inline DesignRecord Designed(Edition edition, const EntryTexts& typed,
                             const StandardValueRequest& standard) {
    return Designed(edition, typed, DesignRequest{.standard = standard});
}

// A test's name for a design of `edition` from `e`, that ctest -R can pick:
// "edition20_0ft_28to31inHg_1p25to8p25V".
inline std::string EditionEntriesName(Edition edition, const EntryTexts& e) {
    std::string name = "edition" + std::to_string(EditionNumber(edition)) + "_" + e.Elevation +
                       "ft_" + e.LoBaro + "to" + e.HiBaro + "inHg_" + e.LoVolt + "to" + e.HiVolt +
                       "V";
    for (char& c : name) {
        if (c == '.') c = 'p';
        if (c == '-') c = 'm';
    }
    return name;
}

// The record of one Calculate on `entries` (in the window's units), as the window leaves it.
inline DesignState DesignedState(Edition edition, const EntryTexts& entries) {
    DesignState state;
    Calculate(state, entries, ModelOf(edition), [](const DesignState&) {});
    return state;
}

// Whether the board that the edition describes, run forwards at its nominal parts, is the board
// its pass designs: whether stage 1's offset on the board, the wiper's volts times Gain1 - 1, is
// the |Offset1| that the pass's wiper quadratic solves for, all along the chain. Edition 30's pass
// solves the quadratic of a 10 kilohm chain while its gain has its own 9.4 kilohm chain: its
// board, trimmed, is not quite its design.
inline bool BoardIsItsDesign(Edition edition, const DesignState& design) {
    const CircuitModel& model = ModelOf(edition);
    const StageConstants stages = model.Stages(model.DescribeBoard(design).Nominal());
    for (double x = 0.01; x < 1; x += 0.01) {
        const double board = stages.reference * x * (Stage1Gain(stages, x) - 1);
        if (std::fabs(board - Stage1OffsetMagnitude(x)) > 1e-12 * board) return false;
    }
    return true;
}

// Of the designs `entries` of every edition, those whose nominal board is the design its pass
// made (BoardIsItsDesign), for the tests of what only such a board does.
inline std::vector<std::tuple<Edition, EntryTexts>> WhoseBoardIsItsDesign(
    const std::vector<EntryTexts>& entries) {
    std::vector<std::tuple<Edition, EntryTexts>> cases;
    for (const Edition edition : kEditions) {
        for (const EntryTexts& typed : entries) {
            DesignState design;
            Calculate(design, typed, ModelOf(edition), [](const DesignState&) {});
            if (BoardIsItsDesign(edition, design)) cases.emplace_back(edition, typed);
        }
    }
    return cases;
}

// A sweep of `Rows` rows made up to show what a picture's reduction must keep: noise on a slow
// wave, one spike, a staircase of nearest values, every thirteenth row and a stretch of a
// hundredth of the rows faulted. Each figure is a function of the row alone, so a test can ask
// for any row's. The spike, the stretch, the steps and the waves stand at the same fractions of
// the sweep whatever its length.
template <std::uint64_t Rows>
struct MadeUpSweepOf {
    static constexpr std::uint64_t kRows = Rows;
    static constexpr std::uint64_t kSpikeRow = Rows * 654'321 / 1'000'000;
    static constexpr double kSpikeOhms = 9e5;
    static constexpr std::uint64_t kStepRows = Rows * 9973 / 1'000'000;  // rows to a step
    static constexpr std::uint64_t kGapFrom = Rows * 30 / 100;  // the stretch of faulted rows
    static constexpr std::uint64_t kGapTo = Rows * 31 / 100;    // the first row after it
    static constexpr std::uint64_t kWaveRows = Rows / 20;       // rows to a radian of the waves
    static constexpr std::uint64_t kSlowWaveRows = Rows * 7 / 100;

    static double Elevation(std::uint64_t row) { return 0.5 * static_cast<double>(row); }
    static bool Faults(std::uint64_t row) {
        return row % 13 == 0 || (row >= kGapFrom && row < kGapTo);
    }
    static double R3(std::uint64_t row) {
        if (row == kSpikeRow) return kSpikeOhms;
        const double noise = static_cast<double>((row * 7919) % 1000) / 100;
        return 3000 + 1000 * std::sin(static_cast<double>(row) / static_cast<double>(kWaveRows)) +
               noise;
    }
    static double NearestR3(std::uint64_t row) {
        return 1000 + 100 * static_cast<double>((row / kStepRows) % 7);
    }
    static double R4(std::uint64_t row) {
        return 2000 + 500 * std::cos(static_cast<double>(row) / static_cast<double>(kSlowWaveRows));
    }
    static double NearestR4(std::uint64_t row) { return R4(row) + 40; }
    // A sawtooth that jumps at each step of the staircase.
    static double ErrorMillivolts(std::uint64_t row) {
        return static_cast<double>(row % kStepRows) / 50 - 100;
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
        nearest.role = CandidateRole::Nearest;
        nearest.trim.r3Ohms = NearestR3(row);
        nearest.trim.wiper = 0.5;
        nearest.trim.r4WiperOhms = NearestR4(row);
        nearest.trim.loErrorMillivolts = ErrorMillivolts(row);
        nearest.trim.hiErrorMillivolts = ErrorMillivolts(row);
        record.standard.candidates.push_back(nearest);
        return record;
    }
};

// A million rows: a sweep's picture at its largest.
using MadeUpSweep = MadeUpSweepOf<1'000'000>;

// Where each of a made-up sweep's figures is drawn in the picture of its rows: the panel, the
// curve of the panel, and the figure of a row.
struct MadeUpCurveOf {
    std::size_t panel, curve;
    double (*y)(std::uint64_t row);
};
template <class Sweep>
constexpr std::array<MadeUpCurveOf, 5> MadeUpCurvesOf() {
    return {{{0, 0, Sweep::R3},
             {0, 1, Sweep::NearestR3},
             {1, 0, Sweep::R4},
             {1, 1, Sweep::NearestR4},
             {2, 0, Sweep::ErrorMillivolts}}};
}
inline constexpr std::array<MadeUpCurveOf, 5> kMadeUpCurves = MadeUpCurvesOf<MadeUpSweep>();

// The picture of a made-up sweep's rows as a sweep of edition 20 with E24 makes it for a
// picture `Width` pixels wide, gathered once.
template <class Sweep = MadeUpSweep, int Width = plot::kPictureWidth>
const plot::Figure& MadeUpSweepFigure() {
    static const plot::Figure figure = [] {
        ElevationSweepFigure gathering(Edition::E20, Series::E24, false, Width);
        for (std::uint64_t row = 0; row < Sweep::kRows; ++row) gathering.Add(Sweep::Row(row));
        return gathering.Figure();
    }();
    return figure;
}

// R3 the nearest E96 value, the request most tolerance tests fit their boards with.
inline const StandardValueRequest kE96{Series::E96, std::nullopt};

// The parts varied on a designed record's board with R3 fitted as `request` picks it, each at its
// default tolerance.
inline std::vector<ToleratedPart> DefaultParts(const DesignRecord& record, Edition edition,
                                               const StandardValueRequest& request) {
    const FittedR3 fitted = ChooseFittedR3(record.state, request, record.standard).value();
    return ToleratedParts(ModelOf(edition).DescribeBoard(record.state), fitted.r3,
                          fitted.partTolerance.value_or(SeriesTolerance(Series::E96)),
                          SensorSupplyWiring::Ratiometric, {});
}

// `parts` with every part held exact but those named.
inline std::vector<ToleratedPart> Only(std::vector<ToleratedPart> parts,
                                       std::initializer_list<std::string_view> varied) {
    for (ToleratedPart& part : parts) {
        bool keep = false;
        for (const std::string_view name : varied) keep = keep || part.name == name;
        if (!keep) part.tolerance = 0;
    }
    return parts;
}

// The boards of a designed record with R3 fitted as `request` picks it, the parts as `parts`.
inline DrawnBoardTrimmer TrimmerOf(const DesignRecord& record, Edition edition,
                                   const StandardValueRequest& request,
                                   std::vector<ToleratedPart> parts) {
    return DrawnBoardTrimmer(record.state, ModelOf(edition),
                             ChooseFittedR3(record.state, request, record.standard).value().r3,
                             std::move(parts), SensorSupplyWiring::Ratiometric);
}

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

// A stream buffer that hands out `text` a few bytes at a time, then `repeated` for ever if it
// is given, and whose read fails with `failure` once `good` bytes are out, as a file on a
// failing disk does (std::filebuf throws std::ios_base::failure with the system's errno). It
// counts the bytes it handed out.
class FaultyBuffer : public std::streambuf {
  public:
    FaultyBuffer(std::string text, std::size_t good, std::exception_ptr failure,
                 std::string repeated = "")
        : text_(std::move(text)), repeated_(std::move(repeated)), good_(good) {
        failure_ = std::move(failure);
    }
    std::size_t handedOut() const { return handedOut_; }

  protected:
    int_type underflow() override {
        if (handedOut_ >= good_) std::rethrow_exception(failure_);
        chunk_.clear();
        while (chunk_.size() < 7) {
            const std::size_t at = handedOut_ + chunk_.size();
            if (at < text_.size()) {
                chunk_ += text_[at];
            } else if (!repeated_.empty()) {
                chunk_ += repeated_[(at - text_.size()) % repeated_.size()];
            } else {
                break;
            }
            if (handedOut_ + chunk_.size() == good_) break;
        }
        if (chunk_.empty()) return traits_type::eof();
        handedOut_ += chunk_.size();
        setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
        return traits_type::to_int_type(chunk_[0]);
    }

  private:
    std::string text_;
    std::string repeated_;
    std::size_t good_;
    std::exception_ptr failure_;
    std::string chunk_;
    std::size_t handedOut_ = 0;
};

inline std::exception_ptr ReadFailure(int error) {
    return std::make_exception_ptr(
        std::ios_base::failure("read", std::error_code(error, std::system_category())));
}

inline constexpr std::size_t kForEver = static_cast<std::size_t>(-1);

// Writes `records` in `format` into a string, through a temporary file as the program writes its
// output.
inline std::string Written(OutputFormat format, const RunLayout& layout,
                           const std::vector<DesignRecord>& records) {
    std::FILE* file = std::tmpfile();
    {
        OutputSink sink(file);
        auto writer = MakeRecordWriter(format, layout, sink);
        writer->Begin();
        for (const DesignRecord& record : records) writer->Write(record);
        writer->End();
        sink.Finish();
    }
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text;
}

// The rows of CSV `text` as libcsv reads them, strictly, the header row first.
inline std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    struct Reading {
        std::vector<std::vector<std::string>> rows{1};
        static void Field(void* data, std::size_t size, void* self) {
            static_cast<Reading*>(self)->rows.back().emplace_back(static_cast<const char*>(data),
                                                                  size);
        }
        static void Row(int /*terminator*/, void* self) {
            static_cast<Reading*>(self)->rows.emplace_back();
        }
    } reading;
    csv_parser parser;
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
    const std::size_t parsed =
        csv_parse(&parser, text.data(), text.size(), Reading::Field, Reading::Row, &reading);
    const bool whole =
        parsed == text.size() && csv_fini(&parser, Reading::Field, Reading::Row, &reading) == 0;
    csv_free(&parser);
    reading.rows.pop_back();  // the row begun after the last line end
    if (!whole) reading.rows.clear();
    return reading.rows;
}

}  // namespace velmarq::designer::testing
