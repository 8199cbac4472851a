#pragma once

#include <boost/container/static_vector.hpp>
#include <span>
#include <string>
#include <string_view>

namespace velmarq::designer {

// R3 as fitted: one part, or two or three parts joined. Values in ohms as fitted (the value on
// the part; the board model adds the shown R3's trim).
enum class Connection {
    Single,          // one part
    Series,          // all in series: a + b (+ c)
    Parallel,        // all in parallel: a // b (// c)
    SeriesParallel,  // one in series with a parallel pair: a + (b // c)
    ParallelSeries,  // a series pair in parallel with one: (a + b) // c
};

// "single", "series", "parallel", "series-parallel", "parallel-series", as scripts read them.
std::string_view ConnectionName(Connection connection);

// The most parts an R3 is joined from: what --r3 takes, the search joins and --tolerance names.
inline constexpr int kMostR3Parts = 3;

// The parts' values, in place: a sweep's rows each carry an R3 or more, which then cost no
// allocation. One more part than kMostR3Parts throws std::bad_alloc.
using R3Parts = boost::container::static_vector<double, kMostR3Parts>;

struct R3Combination {
    R3Parts partsOhms;  // one for Single, two or three otherwise, as connected above
    Connection connection = Connection::Single;

    // The resistance of the parts as connected, in ohms.
    double Ohms() const;

    bool operator==(const R3Combination&) const = default;
};

// The resistance of `partsOhms` (one for Single, two or three otherwise) joined as `connection`,
// in ohms: what R3Combination::Ohms gives, for a search that keeps its parts elsewhere.
double JoinedOhms(Connection connection, std::span<const double> partsOhms);

// Two parts in parallel, a // b, as JoinedOhms joins them.
double ParallelOhms(double a, double b);

// A single part of `ohms`.
inline R3Combination SinglePart(double ohms) { return {{ohms}, Connection::Single}; }

// The combination as a user types it to --r3: "3300+120", "3480//200000", "3300+(1000//2200)",
// "(1000+2200)//4700"; the values in their shortest round-trip form.
std::string CombinationText(const R3Combination& combination);
// The same with each value written by `write`, such as OhmsWritten's "3300+(1k//2.2k)".
std::string CombinationText(const R3Combination& combination, std::string (*write)(double));

}  // namespace velmarq::designer
