// The yardstick of a sweep with standard values: a plain single-thread loop over the rows of
// --elevation 0:9990:10 --hi-volt 5:9.995:0.005 --series E24 --format csv, written as one would
// write it by hand: each row designed by the core's iteration, the nearest E24 value and the
// values at its tolerance trimmed (PlainTrim), the row written as CSV with the program's columns
// and number forms into one buffer. The design's columns match the program's byte for byte; the
// candidate's differ from them in the roundoff of the trim alone. Prints nothing but the CSV.
//   plain_sweep [ROWS]   (default every row: 1,000,000)
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/plain/plain_trim.h"
#include "core/board.h"
#include "core/design_iteration.h"
#include "core/edition_models.h"
#include "designer/parts/standard_values.h"

using namespace velmarq;

namespace {

constexpr double kHectopascalPerInchOfMercury = 33.8639;

struct Line {
    std::string text;
    void Number(double value) {
        char buffer[32];
        text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
        text += ',';
    }
    void Word(const char* word) {
        text += word;
        text += ',';
    }
};

std::string Shortest(double value) {
    char buffer[32];
    return {buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr};
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    const CircuitModel& model = ModelOf(Edition::E20);
    const designer::Series series = designer::Series::E24;
    const double tolerance = designer::SeriesTolerance(series);
    Line out;
    out.text =
        "elevation_ft,lo_baro_inhg,hi_baro_inhg,lo_volt,hi_volt,R3Ohms,R4WiperOhms,LoVin,HiVin,"
        "Gain1,Gain2,OverallGain,V3,Bias1,Bias2,PassCount,Settled,nearest_R3Ohms,"
        "nearest_Trimmable,nearest_R4WiperOhms,nearest_LoErrorMillivolts,"
        "nearest_HiErrorMillivolts,nearest_WorstErrorMillivolts,nearest_LoErrorHectopascals,"
        "nearest_HiErrorHectopascals,nearest_WorstErrorHectopascals,elevation_typed,"
        "lo_baro_typed,hi_baro_typed,lo_volt_typed,hi_volt_typed,warnings,error\n";
    for (std::uint64_t row = 0; row < rows; ++row) {
        const std::uint64_t elevationStep = row / 1000;  // the first entry varies slowest
        const double elevation = 0 + static_cast<double>(elevationStep) * 10;
        // The range's last value lands on its end, as the program's ranges do.
        const double hiVolt =
            row % 1000 == 999 ? 9.995 : 5 + static_cast<double>(row % 1000) * 0.005;
        const EntryTexts entries{Shortest(elevation), "28", "31", "1.25", Shortest(hiVolt)};
        DesignState s;
        if (CalculateOrFault(s, entries, model, [](const DesignState&) {})) continue;
        const bool settled = !(std::fabs(s.NextWiper - s.Wiper) / s.NextWiper > kWiperTolerance);
        for (const double entry : {elevation, 28.0, 31.0, 1.25, hiVolt}) out.Number(entry);
        for (const double figure :
             {s.R3Ohms, s.R4WiperOhms, s.LoVin, s.HiVin, s.Gain1, s.Gain2, s.OverallGain, s.V3,
              s.Offset1 / s.Gain1, s.Offset2 / s.Gain2}) {
            out.Number(figure);
        }
        out.Number(s.PassCount);
        out.Word(settled ? "true" : "false");

        // The board run forwards at its nominal parts, R3 the nearest value and its tolerance ends.
        const BoardDescription board = model.DescribeBoard(s);
        const StageConstants stages = model.Stages(board.Nominal());
        const double sign = s.Offset1 < 0 ? -1 : 1;
        const auto volts = [&](double vin, double wiper, double r3Ohms) {
            return TwoStageOutputVolts(stages, vin, wiper, (r3Ohms + board.trims.r3Ohms) / 1000,
                                       sign);
        };
        const auto trim = [&](double r3Ohms) {
            return bench::PlainTrim(
                [&](double w) {
                    return volts(board.designPoint.sensorVolts, w, r3Ohms) -
                           board.designPoint.outputVolts;
                },
                s.NextWiper);
        };
        const double r3 = designer::Ohms(series, *designer::NearestByRatio(series, s.R3Ohms));
        const std::optional<double> wiper = trim(r3);
        out.Number(r3);
        out.Word(wiper ? "true" : "false");
        const double perHectopascal =
            (s.HiVolts - s.LoVolts) * 1000 /
            ((s.SiteInputs[2] - s.SiteInputs[1]) * kHectopascalPerInchOfMercury);
        if (wiper) {
            const double lo = (volts(s.LoVin, *wiper, r3) - s.LoVolts) * 1000;
            const double hi = (volts(s.HiVin, *wiper, r3) - s.HiVolts) * 1000;
            double worst = 0;
            for (const double factor : {1 - tolerance, 1 + tolerance}) {
                const std::optional<double> off = trim(r3 * factor);
                if (!off) continue;
                for (const double error :
                     {(volts(s.LoVin, *off, r3 * factor) - s.LoVolts) * 1000,
                      (volts(s.HiVin, *off, r3 * factor) - s.HiVolts) * 1000}) {
                    if (std::fabs(error) > std::fabs(worst)) worst = error;
                }
            }
            out.Number(model.ShownR4WiperOhms(*wiper, stages.chain));
            out.Number(lo);
            out.Number(hi);
            out.Number(worst);
            out.Number(lo / perHectopascal);
            out.Number(hi / perHectopascal);
            out.Number(worst / perHectopascal);
        } else {
            out.text += ",,,,,,,";
        }
        out.text += entries.Elevation;
        out.text += ",28,31,1.25,";
        out.text += entries.HiVolt;
        out.text += ",,\n";
        if (out.text.size() > (1 << 16)) {
            std::fwrite(out.text.data(), 1, out.text.size(), stdout);
            out.text.clear();
        }
    }
    std::fwrite(out.text.data(), 1, out.text.size(), stdout);
    return 0;
}
