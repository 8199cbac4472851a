// The yardstick of the Monte Carlo: a plain single-thread loop over the boards of
// --edition 20 --series E96 --boards N --distribution normal --limit 0.5hPa, written as one
// would write it by hand: the same Philox 4x64-10 draws and Box-Muller pairs as the program's
// (the same slot of each part), each board's stages from the model, trimmed at the design point
// on its drawn sensor (PlainTrim), both ends' errors kept in two vectors; the mean and standard
// deviation (Welford), the extremes, the yield and the percentiles at 0.135, 50 and 99.865 %
// picked from the vectors (std::nth_element), printed as the program's text prints them.
//   plain_monte_carlo [BOARDS]   (default 1,000,000)
#include <Random123/philox.h>

#include <Random123/boxmuller.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "bench/plain/plain_trim.h"
#include "core/board.h"
#include "core/design_iteration.h"
#include "core/edition_models.h"
#include "core/sensor.h"
#include "designer/parts/standard_values.h"

using namespace velmarq;

namespace {

constexpr double kHectopascalPerInchOfMercury = 33.8639;
constexpr std::uint64_t kKeyDomain = 0x56656C6D61727121;  // the program's: "Velmarq!"

struct End {
    std::vector<double> errors;
    std::uint64_t n = 0;
    double mean = 0, m2 = 0;
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    void Add(double x) {
        errors.push_back(x);
        ++n;
        const double delta = x - mean;
        mean += delta / static_cast<double>(n);
        m2 += delta * (x - mean);
        min = std::fmin(min, x);
        max = std::fmax(max, x);
    }
    double Percentile(double p) {
        const double h = static_cast<double>(n - 1) * p;
        const auto low = static_cast<std::ptrdiff_t>(std::floor(h));
        const auto at = errors.begin() + low;
        std::nth_element(errors.begin(), at, errors.end());
        const double x0 = *at;
        const double x1 = at + 1 != errors.end() ? *std::min_element(at + 1, errors.end()) : x0;
        return x0 + (h - std::floor(h)) * (x1 - x0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t boards = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    const CircuitModel& model = ModelOf(Edition::E20);
    DesignState s;
    Calculate(s, InitialEntryTexts(), model, [](const DesignState&) {});
    const BoardDescription board = model.DescribeBoard(s);
    const PartValues nominal = board.Nominal();
    const designer::Series series = designer::Series::E96;
    const double r3 = designer::Ohms(series, *designer::NearestByRatio(series, s.R3Ohms));
    const double sign = s.Offset1 < 0 ? -1 : 1;
    const double datum = SensorVoltsAtKilopascal(15);
    const double perHectopascal =
        (s.HiVolts - s.LoVolts) * 1000 /
        ((s.SiteInputs[2] - s.SiteInputs[1]) * kHectopascalPerInchOfMercury);
    const double limit = 0.5 * perHectopascal;
    // Slots 0 to 4 the board's resistors by role, 5 R3, 6 the span, 7 the offset, then (8 to 10
    // the other parts of R3 and the supply, none varied here) 11 the reference, 12 the sensor's
    // supply, 13 and 14 the amplifiers' input offsets; each a third of its tolerance (volts for
    // an offset) times a standard normal, of the Box-Muller pair of slots 2k and 2k + 1.
    constexpr std::size_t kSlots = 16;
    const std::array<double, kSlots> sigma = {
        0.01 / 3,  0.01 / 3,   0.10 / 3,
        0.01 / 3,  0.01 / 3,   designer::SeriesTolerance(series) / 3,
        0.015 / 3, 0.070 / 3,  0,
        0,         0,          0.001 / 3,
        0.001 / 3, 0.0005 / 3, 0.0005 / 3,
        0};
    const r123::Philox4x64 philox;
    const r123::Philox4x64::key_type key = {{1, kKeyDomain}};
    std::array<End, 2> ends;
    ends[0].errors.reserve(boards);
    ends[1].errors.reserve(boards);
    std::uint64_t untrimmable = 0, within = 0;
    for (std::uint64_t number = 0; number < boards; ++number) {
        std::array<double, kSlots> d{};
        for (std::uint64_t call = 0; call < kSlots / 4; ++call) {
            const auto words = philox({{number, call, 0, 0}}, key);
            for (std::size_t pair = 0; pair < 2; ++pair) {
                const std::size_t slot = 4 * call + 2 * pair;
                // No pair for slots none of whose parts is varied (8 and 9: R3 is one part).
                if (sigma[slot] == 0 && sigma[slot + 1] == 0) continue;
                const r123::double2 z = r123::boxmuller(words.v[2 * pair], words.v[2 * pair + 1]);
                d[slot] = sigma[slot] * z.x;
                d[slot + 1] = sigma[slot + 1] * z.y;
            }
        }
        PartValues values = nominal;
        for (std::size_t role = 0; role < 5; ++role) {
            values[kPartRoles[role]] = values[kPartRoles[role]] * (1 + d[role]);
        }
        values[PartRole::Reference] = values[PartRole::Reference] * (1 + d[11]);
        values[PartRole::SensorSupply] = values[PartRole::SensorSupply] * (1 + d[12]);
        values[PartRole::Stage1AmpOffset] = values[PartRole::Stage1AmpOffset] + d[13];
        values[PartRole::Stage2AmpOffset] = values[PartRole::Stage2AmpOffset] + d[14];
        // The sensor is ratiometric to its own supply, which follows the reference.
        const double supplied = values[PartRole::SensorSupply] *
                                (values[PartRole::Reference] / nominal[PartRole::Reference]);
        const double share = 1 * (supplied / nominal[PartRole::SensorSupply]);
        const double r3Kilohm = (r3 * (1 + d[5]) + board.trims.r3Ohms) / 1000;
        const auto sensor = [&](double vin) {
            return (vin + ((vin - datum) * d[6] + d[7])) * share;
        };
        const StageConstants stages = model.Stages(values);
        const double designVin = sensor(board.designPoint.sensorVolts);
        const std::optional<double> wiper = bench::PlainTrim(
            [&](double w) {
                return TwoStageOutputVolts(stages, designVin, w, r3Kilohm, sign) -
                       board.designPoint.outputVolts;
            },
            s.NextWiper);
        if (!wiper) {
            ++untrimmable;
            continue;
        }
        const double lo =
            (TwoStageOutputVolts(stages, sensor(s.LoVin), *wiper, r3Kilohm, sign) - s.LoVolts) *
            1000;
        const double hi =
            (TwoStageOutputVolts(stages, sensor(s.HiVin), *wiper, r3Kilohm, sign) - s.HiVolts) *
            1000;
        if (std::fabs(lo) <= limit && std::fabs(hi) <= limit) ++within;
        ends[0].Add(lo);
        ends[1].Add(hi);
    }
    std::printf(
        "boards %llu untrimmable %llu within %llu\n", static_cast<unsigned long long>(boards),
        static_cast<unsigned long long>(untrimmable), static_cast<unsigned long long>(within));
    for (int e = 0; e < 2; ++e) {
        End& end = ends[e];
        const double sd = end.n > 1 ? std::sqrt(end.m2 / static_cast<double>(end.n - 1)) : 0;
        const double p0 = end.Percentile(0.00135);
        const double p1 = end.Percentile(0.5);
        const double p2 = end.Percentile(0.99865);
        std::printf("%s mV %+.3f %.3f %+.3f %+.3f %+.3f %+.3f %+.3f\n",
                    e == 0 ? "LoBaro" : "HiBaro", end.mean, sd, end.min, p0, p1, p2, end.max);
    }
    return 0;
}
