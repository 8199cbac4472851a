#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "designer/parts/r3_combination.h"
#include "designer/parts/value_sharing.h"

namespace velmarq::designer {

// What --share-values found for a site list: the fewest distinct part values for R3 such that
// every site meets the limit at both ends with an R3 made of them, each site's R3, and what
// sharing costs each site against its own best.

// One way to make a site's R3 and the errors its nominal board leaves at both ends once trimmed
// as the site is calibrated (at the design point, or at the test pressure).
struct SharedWay {
    R3Combination r3;
    double loErrorMillivolts = 0, hiErrorMillivolts = 0;
    double WorstMillivolts() const;  // the larger of the two, as a magnitude
};

struct SharedSite {
    std::uint64_t line = 0;  // of the site list
    std::string site;
    // The R3 of the shared values; nothing when the site is left out (`leftOut` says why).
    std::optional<SharedWay> assigned;
    // The site's own best: of every way that meets the limit, the one of least error; with
    // `leftOut`, the nearest miss when there is one.
    std::optional<SharedWay> ownBest;
    std::string leftOut;
    bool faulted = false;  // left out as its design faulted: it has no R3 of its own either
    std::size_t ways = 0;  // that meet the limit (before any yield was checked)
    // With --boards: the assigned R3's Monte Carlo yield and the low end of its 95 % interval.
    std::optional<double> yieldPercent, yieldLowPercent;

    // The site's hectopascals of reading per millivolt of output, as a size.
    double hectopascalsPerMillivolt = 0;
    double Hectopascals(double millivolts) const { return millivolts * hectopascalsPerMillivolt; }

    // What the site gives up by sharing: the assigned R3's larger error less its own best's.
    double GivenUpMillivolts() const;
};

struct SharedValues {
    std::vector<double> values;     // the part values to order, ascending, in ohms
    std::vector<SharedSite> sites;  // in the order of the list
    SharingMethod method = SharingMethod::IterativeDeepening;
    bool exact = false;          // `values` are proven the fewest
    std::size_t lowerBound = 0;  // no fewer values serve the sites shared
    bool leastErrorProven = false;
    std::uint64_t nodes = 0;
    std::string limitText;                  // "0.5 hPa"
    std::optional<double> minYieldPercent;  // with --boards
    std::size_t yieldRuns = 0;              // Monte Carlos run to check the yields
    std::size_t Shared() const;             // sites given a shared R3
};

// The most sites --share-values takes, read into memory before the first design: each keeps its
// ways (up to some thousands with two parts) until the sharing is found.
inline constexpr std::size_t kMostSharedSites = 2000;
// The most ways whose yield is checked for one site with --boards, before it is left out.
inline constexpr std::size_t kMostYieldChecks = 40;
// The least yield a shared R3 must reach with --boards unless --min-yield says otherwise, in %
// of the boards, by the low end of the yield's 95 % interval.
inline constexpr double kDefaultMinYieldPercent = 95;

}  // namespace velmarq::designer
