// The search for R3 among combinations of parts, how it is pruned, and why it stays exact.
//
// Every combination is a resistance, and the board's error after the wiper re-trim depends on
// that resistance alone. Two facts of the model make a window of resistances enough:
//   - the resistances that a wiper position on the chain trims form one interval;
//   - along it, WorstMillivolts falls to its least (near the design's R3, where the far end's
//     error crosses zero) and rises on either side of it.
// (A scan of 3000 resistances from 1 ohm to 10 megohm for 7500 designs of both editions drawn at
// random, outputs far outside the sensor's range included, found no exception to either. The
// far end's error itself jumps where the trimmed wiper moves to the quadratic's other root,
// which only designs far outside a sensible output meet, and its magnitude fell on towards the
// least there too.) So nothing beyond one edge of a window can rank before the options inside
// it when:
//   - no combination lies beyond the edge at all; or
//   - no wiper position trims the edge's resistance while the window's centre is trimmed: then
//     none beyond the edge is trimmed either, and those rank after every trimmed option; or
//   - the window holds five options and the edge's error is larger than the fifth one's and
//     larger than the error halfway between the edge and the centre: the error rises outwards
//     at the edge, so beyond it it only grows;
// and, for the options that no wiper trims, ranked by their ratio to the design's R3, when the
// window around the design's R3 holds five of them and reaches at least as far as the fifth.
// The search centres a narrow window where the far end's error is zero (the dearer the
// combinations, the narrower), lists every combination inside it, works out the board for each,
// and widens each side that does not hold eightfold until both hold. Listing a window costs a
// loop over the first one or two parts and a binary search for the range of the last one, since
// every connection grows with each of its parts; only the few combinations inside are
// evaluated. When the design's own R3 is not trimmed, the window is centred on the edge of the
// trimmed stretch nearest to it, found on a scan of a thousand steps a decade and then by
// halving (a trimmed stretch narrower than a step would be missed; no design met so far has
// one). A window of more than
// kMostCombinations stops the widening, and the search says it is not complete; no design met
// so far comes near it.
#include "designer/parts/r3_search.h"

#include <algorithm>
#include <array>
#include <boost/math/tools/toms748_solve.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>

#include "designer/board/board_model.h"
#include "designer/entries/ohms_text.h"

namespace velmarq::designer {

namespace {

// A window's combinations are held with their classes (some 150 bytes each) while it is ranked.
constexpr std::size_t kMostCombinations = 1'000'000;
// The bounds of the binary searches are widened by this much, so that the rounding of the
// inverted formulas loses no combination; each combination found is then checked exactly.
constexpr double kSlack = 1e-9;
// A pick this near an edge of its window may share its ten significant digits with a
// combination outside the window; the window is widened rather than decide without it.
constexpr double kEdgeMargin = 1e-8;
// How finely the range of resistances is scanned for a trimmed board when the design's own R3
// is not trimmed: a thousand steps a decade.
constexpr int kScanStepsPerDecade = 1000;

struct Combination {
    std::array<double, 3> parts{};
    std::uint8_t count = 0;
    Connection connection = Connection::Single;
    double ohms = 0;
};

// Lists the combinations of up to three values whose resistance lies in a window.
class Lister {
  public:
    Lister(std::span<const double> values, int maxParts) : v_(values), maxParts_(maxParts) {}

    // Every combination with lo <= ohms <= hi into `out`; false, with `out` incomplete, when
    // there are more than `most`.
    bool InWindow(double lo, double hi, std::size_t most, std::vector<Combination>& out) const {
        out.clear();
        lo_ = lo;
        hi_ = hi;
        most_ = most;
        out_ = &out;
        const double low = lo * (1 - kSlack);
        const double high = hi * (1 + kSlack);
        const std::size_t n = v_.size();
        for (std::size_t i = First(low); i < After(high); ++i) {
            if (!Add({v_[i]}, Connection::Single)) return false;
        }
        if (maxParts_ < 2) return true;
        // In series, a >= b: 2b <= a + b.
        for (std::size_t ib = 0; ib < n && 2 * v_[ib] <= high; ++ib) {
            const double b = v_[ib];
            for (std::size_t ia = std::max(ib, First(low - b)); ia < After(high - b); ++ia) {
                if (!Add({v_[ia], b}, Connection::Series)) return false;
            }
        }
        // In parallel, a <= b: a / 2 <= a // b < a.
        for (std::size_t ia = First(low); ia < n && v_[ia] <= 2 * high; ++ia) {
            const double a = v_[ia];
            if (a <= low) continue;
            const double bLow = a * low / (a - low);
            const double bHigh = a > high ? a * high / (a - high) : kInfinity;
            for (std::size_t ib = std::max(ia, First(bLow)); ib < After(bHigh); ++ib) {
                if (!Add({a, v_[ib]}, Connection::Parallel)) return false;
            }
        }
        if (maxParts_ < 3) return true;
        return Series3(low, high) && Parallel3(low, high) && SeriesParallel(low, high) &&
               ParallelSeries(low, high);
    }

  private:
    static constexpr double kInfinity = std::numeric_limits<double>::infinity();

    // The first value at or above x; the first above x.
    std::size_t First(double x) const {
        return static_cast<std::size_t>(std::lower_bound(v_.begin(), v_.end(), x) - v_.begin());
    }
    std::size_t After(double x) const {
        return static_cast<std::size_t>(std::upper_bound(v_.begin(), v_.end(), x) - v_.begin());
    }

    bool Add(std::initializer_list<double> parts, Connection connection) const {
        Combination c;
        std::copy(parts.begin(), parts.end(), c.parts.begin());
        c.count = static_cast<std::uint8_t>(parts.size());
        c.connection = connection;
        c.ohms = JoinedOhms(connection, std::span<const double>(c.parts.data(), c.count));
        if (c.ohms < lo_ || c.ohms > hi_) return true;
        if (out_->size() >= most_) return false;
        out_->push_back(c);
        return true;
    }

    // The values from the first at or above `low` to the last at or below `high`, for bounds
    // that fall from one call to the next: found by walking down from the last range instead of
    // searching afresh, so that a loop over one part costs one pass over the values for the
    // last part. (A bound rounded an ulp up against its fall only lets in a value that Add
    // then refuses, or keeps out one inside kSlack: none of the window's.)
    class FallingRange {
      public:
        explicit FallingRange(std::span<const double> v)
            : v_(v), first_(v.size()), after_(v.size()) {}
        void To(double low, double high) {
            while (first_ > 0 && v_[first_ - 1] >= low) --first_;
            while (after_ > 0 && v_[after_ - 1] > high) --after_;
        }
        std::size_t first() const { return first_; }
        std::size_t after() const { return after_; }

      private:
        std::span<const double> v_;
        std::size_t first_, after_;
    };

    // a >= b >= c, (a + b) + c; for each c, the range of a falls as b grows.
    bool Series3(double low, double high) const {
        const std::size_t n = v_.size();
        for (std::size_t ic = 0; ic < n && 3 * v_[ic] <= high; ++ic) {
            const double c = v_[ic];
            FallingRange as(v_);
            for (std::size_t ib = ic; ib < n && 2 * v_[ib] + c <= high; ++ib) {
                const double b = v_[ib];
                as.To(low - b - c, high - b - c);
                for (std::size_t ia = std::max(ib, as.first()); ia < as.after(); ++ia) {
                    if (!Add({v_[ia], b, c}, Connection::Series)) return false;
                }
            }
        }
        return true;
    }

    // a <= b <= c, conductances added: a / 3 <= a // b // c < a // b; for each a, the range of
    // c falls as b grows.
    bool Parallel3(double low, double high) const {
        const std::size_t n = v_.size();
        for (std::size_t ia = First(low); ia < n && v_[ia] <= 3 * high; ++ia) {
            const double a = v_[ia];
            FallingRange cs(v_);
            for (std::size_t ib = ia; ib < n; ++ib) {
                const double b = v_[ib];
                const double pair = 1 / a + 1 / b;
                if (1 / pair <= low) continue;         // even an open c leaves it below the window
                if (1 / (pair + 1 / b) > high) break;  // even c = b leaves it above
                const double rest = 1 / high - pair;
                cs.To(1 / (1 / low - pair), rest > 0 ? 1 / rest : kInfinity);
                for (std::size_t ic = std::max(ib, cs.first()); ic < cs.after(); ++ic) {
                    if (!Add({a, b, v_[ic]}, Connection::Parallel)) return false;
                }
            }
        }
        return true;
    }

    // a + (b // c), b <= c: b / 2 <= b // c < b; for each b, the range of a falls as c grows.
    bool SeriesParallel(double low, double high) const {
        const std::size_t n = v_.size();
        for (std::size_t ib = 0; ib < n && v_[ib] / 2 < high; ++ib) {
            const double b = v_[ib];
            FallingRange as(v_);
            for (std::size_t ic = ib; ic < n; ++ic) {
                const double c = v_[ic];
                const double pair = ParallelOhms(b, c);
                if (pair >= high) break;
                as.To(low - pair, high - pair);
                for (std::size_t ia = as.first(); ia < as.after(); ++ia) {
                    if (!Add({v_[ia], b, c}, Connection::SeriesParallel)) return false;
                }
            }
        }
        return true;
    }

    // (a + b) // c, a >= b: below both a + b and c; for each b, the range of c falls as a grows.
    bool ParallelSeries(double low, double high) const {
        const std::size_t n = v_.size();
        for (std::size_t ib = 0; ib < n; ++ib) {
            const double b = v_[ib];
            FallingRange cs(v_);
            for (std::size_t ia = std::max(ib, First(low - b)); ia < n; ++ia) {
                const double sum = v_[ia] + b;
                if (sum <= low) continue;
                cs.To(sum * low / (sum - low), sum > high ? sum * high / (sum - high) : kInfinity);
                for (std::size_t ic = cs.first(); ic < cs.after(); ++ic) {
                    if (!Add({v_[ia], b, v_[ic]}, Connection::ParallelSeries)) return false;
                }
            }
        }
        return true;
    }

    std::span<const double> v_;
    int maxParts_;
    mutable double lo_ = 0, hi_ = 0;
    mutable std::size_t most_ = 0;
    mutable std::vector<Combination>* out_ = nullptr;
};

// The resistance to ten significant digits: combinations alike in it are one option.
std::string ClassOf(double ohms) {
    char buffer[32];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, ohms, std::chars_format::scientific, 9);
    return {buffer, written.ptr};
}

// A window of resistances around a centre, its two sides as logarithms of ratios.
struct Window {
    double centre;
    double below, above;

    double Low() const { return centre * std::exp(-below); }
    double High() const { return centre * std::exp(above); }
    double Halfway(bool low) const {
        return low ? centre * std::exp(-below / 2) : centre * std::exp(above / 2);
    }
};

// A combination with its board, as the ranking sees it.
struct Ranked {
    Combination combination;
    const DesignPointTrim* trim = nullptr;
    bool trimmable = false;
    double measure = 0;  // WorstMillivolts when trimmable, else |ln(ohms / design R3)|

    auto Tail() const {
        return std::tuple(combination.ohms, combination.connection, combination.parts);
    }
};

// Which of a class stands for it: the fewest parts, then the better.
bool StandsBefore(const Ranked& x, const Ranked& y) {
    return std::tuple(x.combination.count, !x.trimmable, x.measure, x.Tail()) <
           std::tuple(y.combination.count, !y.trimmable, y.measure, y.Tail());
}

// Which of two classes ranks first.
bool RanksBefore(const Ranked& x, const Ranked& y) {
    return std::tuple(!x.trimmable, x.measure, x.combination.count, x.Tail()) <
           std::tuple(!y.trimmable, y.measure, y.combination.count, y.Tail());
}

double Worst(const DesignPointTrim& trim) {
    return std::max(std::fabs(trim.loErrorMillivolts), std::fabs(trim.hiErrorMillivolts));
}

class Search {
  public:
    Search(const BoardModel& board, double designR3, std::span<const double> values, int maxParts,
           std::size_t count)
        : board_(board), designR3_(designR3), lister_(values, maxParts), count_(count) {
        // The extremes: all parts of the smallest value in parallel, of the largest in series.
        const double smallest = values.front();
        const double largest = values.back();
        least_ = smallest / maxParts;
        most_ = largest * maxParts;
        for (int parts = 1; parts <= maxParts; ++parts) {
            const std::array<double, 3> low{smallest, smallest, smallest};
            const std::array<double, 3> high{largest, largest, largest};
            const auto span = [&](const std::array<double, 3>& p) {
                return std::span<const double>(p.data(), static_cast<std::size_t>(parts));
            };
            const Connection joint = parts == 1 ? Connection::Single : Connection::Parallel;
            least_ = std::min(least_, JoinedOhms(joint, span(low)));
            most_ = std::max(most_, JoinedOhms(parts == 1 ? Connection::Single : Connection::Series,
                                               span(high)));
        }
        // The dearer the combinations, the narrower the first window.
        firstHalfWidth_ = maxParts == 1 ? 1e-3 : maxParts == 2 ? 1e-5 : 1e-7;
    }

    R3Search Run() {
        R3Search result;
        std::vector<Ranked> trimmed;
        if (const std::optional<double> centre = TrimmedCentre()) {
            trimmed = Best(*centre, true);
        }
        std::vector<Ranked> picks = trimmed;
        if (picks.size() < count_ && complete_) {
            for (const Ranked& r : Best(designR3_, false)) {
                if (picks.size() == count_) break;
                picks.push_back(r);
            }
        }
        for (const Ranked& r : picks) {
            const Combination& c = r.combination;
            R3Option option;
            option.r3.partsOhms.assign(c.parts.begin(), c.parts.begin() + c.count);
            option.r3.connection = c.connection;
            option.trim = *r.trim;
            result.options.push_back(std::move(option));
        }
        result.complete = complete_;
        result.evaluated = trims_.size();
        return result;
    }

  private:
    const DesignPointTrim& DesignPointTrimOf(double ohms) {
        auto found = trims_.find(ohms);
        if (found == trims_.end())
            found = trims_.emplace(ohms, TrimAtDesignPoint(board_, ohms)).first;
        return found->second;
    }

    // The error at the end the board is not trimmed at, with its sign.
    double FarError(const DesignPointTrim& trim) const {
        return board_.Description().designPoint.end == DesignEnd::Low ? trim.hiErrorMillivolts
                                                                      : trim.loErrorMillivolts;
    }

    // The R3 near `from` (trimmed) at which the far end's error is zero, where the best options
    // are; `from` when none is found close by. It only saves widenings: the window's edges
    // decide what is certain, wherever it is centred.
    double ZeroOfError(double from) {
        const double atFrom = FarError(DesignPointTrimOf(from));
        if (atFrom == 0) return from;
        for (const double factor : {1.0001, 1.001, 1.01, 1.1, 2.0}) {
            for (const double other : {from * factor, from / factor}) {
                const DesignPointTrim trim = TrimAtDesignPoint(board_, other);
                if (!trim.wiper || std::signbit(FarError(trim)) == std::signbit(atFrom)) continue;
                const auto error = [&](double ohms) {
                    const DesignPointTrim t = TrimAtDesignPoint(board_, ohms);
                    return t.wiper ? FarError(t) : std::numeric_limits<double>::quiet_NaN();
                };
                std::uintmax_t iterations = 60;
                const double low = std::min(from, other);
                const double high = std::max(from, other);
                try {
                    const auto [a, b] = boost::math::tools::toms748_solve(
                        error, low, high, error(low), error(high),
                        boost::math::tools::eps_tolerance<double>(40), iterations);
                    const double zero = a + (b - a) / 2;
                    return std::isfinite(zero) && DesignPointTrimOf(zero).wiper ? zero : from;
                } catch (const std::exception&) {  // an untrimmed stretch inside the bracket
                    return from;
                }
            }
        }
        return from;
    }

    // Where to centre the window of trimmed options: near the design's R3 when the chain trims
    // it, else near the edge of the trimmed stretch nearest to it, found on a fine scan of every
    // resistance the parts can make; nothing when the scan finds none.
    std::optional<double> TrimmedCentre() {
        if (DesignPointTrimOf(designR3_).wiper) return ZeroOfError(designR3_);
        const double decades = std::log10(most_ / least_);
        const int steps = std::max(1, static_cast<int>(std::ceil(decades * kScanStepsPerDecade)));
        std::optional<double> nearest;
        for (int i = 0; i <= steps; ++i) {
            const double ohms = least_ * std::pow(most_ / least_, static_cast<double>(i) / steps);
            if (!TrimAtDesignPoint(board_, ohms).wiper) continue;
            if (!nearest ||
                std::fabs(std::log(ohms / designR3_)) < std::fabs(std::log(*nearest / designR3_))) {
                nearest = ohms;
            }
        }
        if (!nearest) return nearest;
        // The edge of the trimmed stretch lies between the design's R3 and that resistance; the
        // best options lie at it unless the error is zero somewhere inside.
        double untrimmed = designR3_;
        double trimmed = *nearest;
        for (int i = 0; i < 60; ++i) {
            const double middle = std::sqrt(untrimmed) * std::sqrt(trimmed);
            if (middle == untrimmed || middle == trimmed) break;
            (TrimAtDesignPoint(board_, middle).wiper ? trimmed : untrimmed) = middle;
        }
        return ZeroOfError(trimmed);
    }

    // The best classes of one kind, trimmed or not, from windows around `centre` widened until
    // nothing outside can rank before them. Each side of the window starts where the resistances
    // the parts can make begin, seen from the centre, and widens on its own.
    std::vector<Ranked> Best(double centre, bool trimmed) {
        const double belowStart = centre > most_ ? std::log(centre / most_) : 0;
        const double aboveStart = centre < least_ ? std::log(least_ / centre) : 0;
        double below = firstHalfWidth_, above = firstHalfWidth_;
        std::vector<Combination> inside;
        std::vector<Ranked> picks;
        for (;;) {
            const Window window{centre, belowStart + below, aboveStart + above};
            if (!lister_.InWindow(window.Low(), window.High(), kMostCombinations, inside)) {
                complete_ = false;
                return picks;
            }
            picks = Picks(inside, trimmed);
            const bool lowHolds = SideHolds(picks, window, true, trimmed);
            const bool highHolds = SideHolds(picks, window, false, trimmed);
            if (lowHolds && highHolds) return picks;
            if (!lowHolds) below *= 8;
            if (!highHolds) above *= 8;
        }
    }

    // The best `count_` classes of the combinations in `inside` of one kind.
    std::vector<Ranked> Picks(const std::vector<Combination>& inside, bool trimmed) {
        std::map<std::string, Ranked> classes;
        for (const Combination& c : inside) {
            const DesignPointTrim& trim = DesignPointTrimOf(c.ohms);
            Ranked r{c, &trim, trim.wiper.has_value(), 0};
            r.measure = r.trimmable ? Worst(trim) : std::fabs(std::log(c.ohms / designR3_));
            auto [at, added] = classes.emplace(ClassOf(c.ohms), r);
            if (!added && StandsBefore(r, at->second)) at->second = r;
        }
        std::vector<Ranked> picks;
        for (const auto& entry : classes) {
            if (entry.second.trimmable == trimmed) picks.push_back(entry.second);
        }
        std::sort(picks.begin(), picks.end(), RanksBefore);
        if (picks.size() > count_) picks.resize(count_);
        return picks;
    }

    // Whether nothing beyond one edge of `window` can rank before the picks (see the top).
    bool SideHolds(const std::vector<Ranked>& picks, const Window& window, bool low, bool trimmed) {
        const double edge = low ? window.Low() : window.High();
        for (const Ranked& r : picks) {
            const double ohms = r.combination.ohms;
            if (low ? ohms < edge * (1 + kEdgeMargin) : ohms > edge * (1 - kEdgeMargin)) {
                return false;
            }
        }
        if (low ? edge < least_ * (1 - kSlack) : edge > most_ * (1 + kSlack)) return true;
        const bool full = picks.size() == count_;
        // Options that no wiper trims rank by their ratio to the design's R3, the centre: all
        // beyond the edge are further off than the edge.
        if (!trimmed) return full && (low ? window.below : window.above) >= picks.back().measure;
        const DesignPointTrim& atEdge = DesignPointTrimOf(edge);
        if (!atEdge.wiper) return true;  // the centre is trimmed: none beyond the edge is
        if (!full) return false;
        const DesignPointTrim& atHalfway = DesignPointTrimOf(window.Halfway(low));
        return atHalfway.wiper && Worst(atEdge) > picks.back().measure &&
               Worst(atEdge) > Worst(atHalfway);
    }

    const BoardModel& board_;
    double designR3_;
    Lister lister_;
    std::size_t count_;
    double least_ = 0, most_ = 0;
    double firstHalfWidth_ = 0;
    bool complete_ = true;
    std::unordered_map<double, DesignPointTrim> trims_;
};

}  // namespace

std::vector<double> SeriesPartValues(Series series) {
    std::vector<double> values;
    // 1 ohm is the series' first mantissa with the power of ten that makes it 1.
    const int digits = SeriesMantissas(series)[0] >= 100 ? 3 : 2;
    for (StandardValue value{0, 1 - digits}; Ohms(series, value) <= 1e7;
         value = NextAbove(series, value)) {
        values.push_back(Ohms(series, value));
    }
    return values;
}

double R3Option::WorstMillivolts() const { return Worst(trim); }

R3Search SearchR3(const BoardModel& board, double designR3Ohms, std::span<const double> values,
                  int maxParts, std::size_t count) {
    // The values are those ReadOhms takes: no joint of them underflows to 0 or overflows, which
    // would leave the search's window nothing to close on.
    if (!(designR3Ohms > 0) || !std::isfinite(designR3Ohms) || values.empty() || count == 0 ||
        maxParts < 1 || maxParts > kMostR3Parts || !(values.front() >= kLeastOhms) ||
        !(values.back() <= kMostOhms)) {
        return {};
    }
    return Search(board, designR3Ohms, values, maxParts, count).Run();
}

}  // namespace velmarq::designer
