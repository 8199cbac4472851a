#include "designer/record/shared_r3.h"

#include <algorithm>
#include <boost/math/tools/minima.hpp>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <utility>

#include "designer/board/board_model.h"
#include "designer/board/design_point_trim.h"
#include "designer/calibration/calibration.h"
#include "designer/entries/error_units.h"
#include "designer/entries/ohms_text.h"
#include "designer/parts/r3_ranking.h"
#include "designer/parts/standard_values.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/yield_interval.h"

namespace velmarq::designer {

double SharedWay::WorstMillivolts() const {
    return std::max(std::fabs(loErrorMillivolts), std::fabs(hiErrorMillivolts));
}

double SharedSite::GivenUpMillivolts() const {
    if (!assigned || !ownBest) return 0;
    return assigned->WorstMillivolts() - ownBest->WorstMillivolts();
}

std::size_t SharedValues::Shared() const {
    return static_cast<std::size_t>(std::count_if(
        sites.begin(), sites.end(), [](const SharedSite& s) { return s.assigned.has_value(); }));
}

namespace {

// The nominal board of one site, trimmed as the site is calibrated.
class SiteBoard {
  public:
    SiteBoard(const DesignRecord& record, const CircuitModel& model, const DesignRequest& request)
        : state_(record.state), board_(record.state, model) {
        if (const auto& test = request.calibration.testPressure) testInHg_ = test->inHg;
    }

    // The errors of an R3 of `ohms`; nothing when no wiper trims it.
    std::optional<SharedWay> With(const R3Combination& r3) const {
        const double ohms = r3.Ohms();
        SharedWay way{r3};
        if (testInHg_) {
            const TestPressureTrim trim = NominalTrimAt(state_, board_, *testInHg_, ohms);
            if (!trim.wiper) return std::nullopt;
            way.loErrorMillivolts = trim.lo.millivolts;
            way.hiErrorMillivolts = trim.hi.millivolts;
        } else {
            const DesignPointTrim trim = TrimAtDesignPoint(board_, ohms);
            if (!trim.wiper) return std::nullopt;
            way.loErrorMillivolts = trim.loErrorMillivolts;
            way.hiErrorMillivolts = trim.hiErrorMillivolts;
        }
        if (!std::isfinite(way.loErrorMillivolts) || !std::isfinite(way.hiErrorMillivolts)) {
            return std::nullopt;
        }
        return way;
    }

  private:
    const DesignState& state_;
    BoardModel board_;
    std::optional<double> testInHg_;
};

// The edge of the resistances within the limit on one side of `inside`, which is within it:
// stepping by `factor` until a resistance is not, then bisecting. The edge returned is within.
double EdgeOfLimit(const std::function<bool(double)>& within, double inside, double factor) {
    double in = inside;
    double out = inside * factor;
    for (int step = 0; step < 4000 && within(out); ++step) {
        in = out;
        out *= factor;
        if (!std::isfinite(out) || out <= 0) return in;
    }
    for (int i = 0; i < 80 && in != out; ++i) {
        const double mid = std::sqrt(in) * std::sqrt(out);
        if (mid == in || mid == out) break;
        (within(mid) ? in : out) = mid;
    }
    return in;
}

// The values of `values` (ascending) within [lo, hi].
std::pair<std::size_t, std::size_t> Within(const std::vector<double>& values, double lo,
                                           double hi) {
    const auto first = std::lower_bound(values.begin(), values.end(), lo);
    const auto last = std::upper_bound(values.begin(), values.end(), hi);
    return {static_cast<std::size_t>(first - values.begin()),
            static_cast<std::size_t>(std::max(first, last) - values.begin())};
}

// No fewer values than this serve boards whose ways' resistances lie within `spans`: the fewest
// resistances that meet every span (the interval stabbing, greedy by the spans' high ends, which
// is exact), against the most resistances k values make, k alone or with two parts k + k (k + 1)
// (each value, each pair in series and in parallel, a value with itself included).
std::size_t StabbingBound(std::vector<std::pair<double, double>> spans, int parts) {
    std::sort(spans.begin(), spans.end(),
              [](const auto& x, const auto& y) { return x.second < y.second; });
    std::size_t points = 0;
    double at = -1;
    for (const auto& [lo, hi] : spans) {
        if (lo <= at) continue;
        at = hi;
        ++points;
    }
    std::size_t k = 0;
    while ((parts == 1 ? k : k * k + 2 * k) < points) ++k;
    return k;
}

std::string LimitMissText(const SharedWay& way, const ErrorScale& scale) {
    const double worst = way.WorstMillivolts();
    return CombinationText(way.r3, OhmsWritten) + " Ohms, leaves " + Fixed(worst, 3) + " mV (" +
           Fixed(std::fabs(scale.Of(worst).hectopascals), 3) + " hPa)";
}

}  // namespace

SiteWays AdmissibleWays(const DesignRecord& record, const CircuitModel& model,
                        const DesignRequest& request, const ErrorLimit& limit) {
    SiteWays result;
    result.site.line = record.line;
    result.site.site = record.site;
    result.typed = record.typed;
    if (const std::optional<RecordError> error = ErrorOf(record)) {
        std::string message = error->message;
        while (!message.empty() && message.back() == '.') message.pop_back();
        result.site.leftOut = "its design faulted: " + message;
        result.site.faulted = true;
        return result;
    }
    const double designOhms = record.state.R3Ohms;
    if (!(designOhms > 0) || !std::isfinite(designOhms)) {
        result.site.leftOut = "its design's R3 is not positive, so no part makes it";
        return result;
    }
    const SiteBoard board(record, model, request);
    const ErrorScale scale(record.state);
    result.site.hectopascalsPerMillivolt = std::fabs(1 / scale.MillivoltsPerHectopascal());
    const double limitMv = limit.Millivolts(scale);
    const auto within = [&](double ohms) {
        const std::optional<SharedWay> way = board.With(SinglePart(ohms));
        return way && way->WorstMillivolts() <= limitMv;
    };
    const StandardValueRequest& standard = request.standard;
    std::vector<double> values = SearchedValues(standard);
    std::sort(values.begin(), values.end());
    const bool fromStock = !standard.stockOhms.empty();
    const std::string source =
        fromStock ? "the stock" : std::string(SeriesName(standard.series.value_or(Series::E96)));
    const int parts = std::max(standard.r3Parts, 1);
    const std::string what =
        parts == 1 ? "no single part of " + source
                   : "no R3 of up to " + std::to_string(parts) + " parts of " + source;
    // The nearest miss, for the reason a site is left out: the value nearest the design's R3.
    const auto nearestMiss = [&]() -> std::optional<SharedWay> {
        const auto [first, last] = Within(values, designOhms, designOhms);
        std::optional<SharedWay> best;
        for (std::size_t i = first == 0 ? 0 : first - 1; i < std::min(values.size(), last + 1);
             ++i) {
            const std::optional<SharedWay> way = board.With(SinglePart(values[i]));
            if (way && (!best || way->WorstMillivolts() < best->WorstMillivolts())) best = way;
        }
        return best;
    };
    const auto leaveOut = [&]() {
        result.site.ownBest = nearestMiss();
        result.site.leftOut = what + " keeps it within +-" + limit.Text() + " at both ends";
        if (result.site.ownBest) {
            result.site.leftOut += ": the nearest, " + LimitMissText(*result.site.ownBest, scale);
        }
    };
    // The resistance of least error: the design's own R3 where the board trimmed is the design,
    // near it where the model's board is not quite its design (edition 30's chain).
    const auto worst = [&](double ohms) {
        const std::optional<SharedWay> way = board.With(SinglePart(ohms));
        return way ? way->WorstMillivolts() : std::numeric_limits<double>::max();
    };
    const double best =
        boost::math::tools::brent_find_minima(worst, designOhms / 1.25, designOhms * 1.25, 40)
            .first;
    const double centre = worst(designOhms) <= worst(best) ? designOhms : best;
    if (!within(centre)) {
        leaveOut();
        return result;
    }
    // A little beyond the edges, so that no resistance within them is lost to a rounding of the
    // join; each way found is checked on its own board.
    const double lo = EdgeOfLimit(within, centre, 1 / 1.01) * (1 - 1e-9);
    const double hi = EdgeOfLimit(within, centre, 1.01) * (1 + 1e-9);
    const double tolerance = SeriesTolerance(standard.series.value_or(Series::E96));
    const auto consider = [&](const R3Combination& r3) {
        const double ohms = r3.Ohms();
        if (!(ohms >= lo && ohms <= hi)) return;
        if (!fromStock && HasSubTolerancePart(r3, tolerance)) return;
        const std::optional<SharedWay> way = board.With(r3);
        if (way && way->WorstMillivolts() <= limitMv) result.ways.push_back(*way);
    };
    {
        const auto [first, last] = Within(values, lo, hi);
        for (std::size_t i = first; i < last; ++i) consider(SinglePart(values[i]));
    }
    if (parts >= 2) {
        // In series, the larger first: a + b with a >= b, a within [lo - b, hi - b].
        for (std::size_t j = 0; j < values.size() && values[j] < hi; ++j) {
            const double b = values[j];
            const auto [first, last] = Within(values, std::max(lo - b, b), hi - b);
            for (std::size_t i = first; i < last; ++i) {
                consider({{values[i], b}, Connection::Series});
            }
        }
        // In parallel, the smaller first: a // b with lo < a <= b and 1/b within
        // [1/hi - 1/a, 1/lo - 1/a].
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double a = values[i];
            if (a <= lo) continue;
            if (a > 2 * hi) break;
            const double least = 1 / (1 / lo - 1 / a);
            const double most = a <= hi ? values.back() : 1 / (1 / hi - 1 / a);
            const auto [first, last] =
                Within(values, std::max(least * (1 - 1e-9), a), most * (1 + 1e-9));
            for (std::size_t k = first; k < last; ++k) {
                consider({{a, values[k]}, Connection::Parallel});
            }
        }
    }
    if (result.ways.empty()) {
        leaveOut();
        return result;
    }
    result.site.ways = result.ways.size();
    result.site.ownBest = *std::min_element(result.ways.begin(), result.ways.end(),
                                            [](const SharedWay& x, const SharedWay& y) {
                                                return x.WorstMillivolts() < y.WorstMillivolts();
                                            });
    return result;
}

namespace {

// The budget of each sharing found only to choose the ways whose yields are checked next.
constexpr std::uint64_t kMostCheckingNodes = 10'000;

// The Monte Carlo of the command for the site's board fitted with `way`: the yield within the
// limit and the low end of its 95 % interval, in %.
std::pair<double, double> YieldOf(const SiteWays& site, const SharedWay& way,
                                  const CircuitModel& model, const DesignRequest& request) {
    DesignRecord record;
    record.typed = site.typed;
    DesignRequest asked = request;
    // As the run designs the site, so that the yield is the one its outputs give: the search
    // and the worst case stay, for the select-on-test table takes its rows from them.
    asked.standard.givenR3 = way.r3;
    asked.tolerance.inService.reset();
    asked.sizeTrimmer = false;
    asked.replacementKit = false;
    RunDesign(record, model, asked, false);
    if (!record.tolerance || !record.tolerance->monteCarlo ||
        !record.tolerance->monteCarlo->withinLimit || record.tolerance->monteCarlo->boards == 0) {
        return {0, 0};
    }
    const ErrorStatistics& stats = *record.tolerance->monteCarlo;
    const auto boards = static_cast<double>(stats.boards);
    return {100 * static_cast<double>(*stats.withinLimit) / boards,
            100 * WilsonInterval95(*stats.withinLimit, stats.boards).lo};
}

}  // namespace

SharedValues ShareR3Values(std::vector<SiteWays> sites, const CircuitModel& model,
                           const DesignRequest& request, const ShareRequest& share) {
    SharedValues result;
    result.limitText = share.limit.Text();
    result.minYieldPercent = share.minYieldPercent;
    // The values every site's ways use, numbered.
    std::map<double, std::uint32_t> ids;
    for (const SiteWays& site : sites) {
        for (const SharedWay& way : site.ways) {
            for (const double ohms : way.r3.partsOhms) ids.emplace(ohms, 0);
        }
    }
    std::vector<double> ohmsOf;
    for (auto& [ohms, id] : ids) {
        id = static_cast<std::uint32_t>(ohmsOf.size());
        ohmsOf.push_back(ohms);
    }
    const auto wayOf = [&](const SharedWay& way) {
        ShareableWay shareable;
        std::vector<std::uint32_t> of;
        for (const double ohms : way.r3.partsOhms) of.push_back(ids.at(ohms));
        std::sort(of.begin(), of.end());
        of.erase(std::unique(of.begin(), of.end()), of.end());
        shareable.count = static_cast<std::uint8_t>(of.size());
        std::copy(of.begin(), of.end(), shareable.ids.begin());
        shareable.cost = way.WorstMillivolts();
        return shareable;
    };
    // A yield checked for each way of each site, by the way's place in the site's list.
    std::vector<std::map<std::size_t, std::pair<double, double>>> yields(sites.size());
    std::vector<std::vector<char>> refused(sites.size());
    for (std::size_t s = 0; s < sites.size(); ++s) refused[s].assign(sites[s].ways.size(), 0);
    SharingResult sharing;
    std::vector<std::size_t> shared;  // the sites in the sharing, by their place in `sites`
    std::vector<std::vector<std::size_t>> wayPlaces;  // of each board's ways in its site's list
    std::size_t provenBefore = 0;  // no fewer values serve the sites of the sharing
    bool whole = !share.minYieldPercent;
    for (;;) {
        SharingProblem problem{static_cast<std::uint32_t>(ohmsOf.size()), {}};
        shared.clear();
        wayPlaces.clear();
        std::vector<std::pair<double, double>> spans;
        for (std::size_t s = 0; s < sites.size(); ++s) {
            if (!sites[s].site.leftOut.empty()) continue;
            std::vector<ShareableWay> ways;
            std::vector<std::size_t> places;
            std::pair<double, double> span{std::numeric_limits<double>::max(), 0};
            for (std::size_t w = 0; w < sites[s].ways.size(); ++w) {
                if (refused[s][w] != 0) continue;
                ways.push_back(wayOf(sites[s].ways[w]));
                places.push_back(w);
                const double ohms = sites[s].ways[w].r3.Ohms();
                span = {std::min(span.first, ohms), std::max(span.second, ohms)};
            }
            spans.push_back(span);
            shared.push_back(s);
            problem.boards.push_back(std::move(ways));
            wayPlaces.push_back(std::move(places));
        }
        problem.knownLowerBound =
            std::max(StabbingBound(spans, std::max(request.standard.r3Parts, 1)), provenBefore);
        // Until the yields hold, each sharing only picks the ways to check: a small budget; the
        // sharing given is found with the whole budget, and its ways are checked in turn.
        sharing = ShareValues(problem, whole ? SharingLimits{}
                                             : SharingLimits{kMostExactBoards, kMostCheckingNodes,
                                                             kMostCheckingNodes});
        // Ways taken away from the same sites leave no set of fewer values serving them than
        // before; a site left out may.
        provenBefore = sharing.lowerBound;
        result.nodes += sharing.nodes;
        if (!share.minYieldPercent) break;
        bool anyShort = false;
        for (std::size_t b = 0; b < shared.size(); ++b) {
            const std::size_t s = shared[b];
            const std::size_t w = wayPlaces[b][sharing.chosen[b]];
            auto found = yields[s].find(w);
            if (found == yields[s].end()) {
                found =
                    yields[s].emplace(w, YieldOf(sites[s], sites[s].ways[w], model, request)).first;
                ++result.yieldRuns;
            }
            if (found->second.second >= *share.minYieldPercent) continue;
            anyShort = true;
            refused[s][w] = 1;
            const bool noneLeft =
                std::all_of(refused[s].begin(), refused[s].end(), [](char r) { return r != 0; });
            if (noneLeft || yields[s].size() >= kMostYieldChecks) {
                SharedSite& site = sites[s].site;
                // The best of the yields tried, to say how far the site is from the minimum.
                const auto best = std::max_element(
                    yields[s].begin(), yields[s].end(),
                    [](const auto& x, const auto& y) { return x.second.second < y.second.second; });
                const std::size_t tried = yields[s].size();
                provenBefore = 0;
                site.leftOut =
                    "the Monte Carlo yield within +-" + share.limit.Text() + " of " +
                    (noneLeft ? (tried == 1 ? std::string("its one way")
                                            : "each of its " + std::to_string(tried) + " ways")
                              : "each of the " + std::to_string(tried) + " ways tried") +
                    " to make R3 within the limit falls short of " +
                    Fixed(*share.minYieldPercent, 1) +
                    " % by the low end of its 95 % interval: the best, " +
                    CombinationText(sites[s].ways[best->first].r3, OhmsWritten) +
                    " Ohms, reaches " + Fixed(best->second.first, 2) + " % (from " +
                    Fixed(best->second.second, 2) + " %)";
            }
        }
        if (!anyShort) {
            if (whole) break;
            whole = true;
        }
    }
    std::vector<char> used(ohmsOf.size(), 0);
    for (const std::uint32_t id : sharing.values) used[id] = 1;
    for (std::uint32_t id = 0; id < ohmsOf.size(); ++id) {
        if (used[id] != 0) result.values.push_back(ohmsOf[id]);
    }
    result.method = sharing.method;
    result.exact = sharing.exact;
    result.lowerBound = sharing.lowerBound;
    result.leastErrorProven = sharing.leastCostProven;
    for (std::size_t b = 0; b < shared.size(); ++b) {
        SiteWays& site = sites[shared[b]];
        const std::size_t w = wayPlaces[b][sharing.chosen[b]];
        site.site.assigned = site.ways[w];
        if (const auto found = yields[shared[b]].find(w); found != yields[shared[b]].end()) {
            site.site.yieldPercent = found->second.first;
            site.site.yieldLowPercent = found->second.second;
        }
    }
    for (SiteWays& site : sites) result.sites.push_back(std::move(site.site));
    return result;
}

}  // namespace velmarq::designer
