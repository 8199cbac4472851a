#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "designer/tolerance/design_point_corners.h"
#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/error_statistics.h"
#include "designer/tolerance/monte_carlo.h"

namespace velmarq::designer {

// The potentiometer chain as parts to fit: the model reads only its total, R4 + R9 + R8, and the
// wiper's fraction of it counted from the ground end. On the board R8 is the fixed part at the
// ground end, R4 the trimmer whose wiper is turned, R9 the fixed part up to the reference; the
// wiper then reaches from R8 / total to (R8 + R4) / total. The chain is sized so that every board
// the tolerances allow is trimmed with travel to spare at both ends, and as finely as that
// allows: the smallest standard trimmer whose travel, with the fixed parts placed best around it,
// covers every board. The total stays the model's, for the design is worked out with it.

// The trimmers: 1, 2 and 5 times a power of ten, 10 ohm to 1 megohm, as multi-turn trimmers are
// sold; the fixed parts: the values of E24 and E96 at 1 %.
inline constexpr double kTrimmerTurns = 25;
// The travel kept free beyond the boards that need the wiper lowest and highest, at each end.
inline constexpr double kLeastTravelMarginPercent = 10;

// The wiper fractions that boards need: the lowest and the highest over those looked at.
struct WiperNeeds {
    double lowest = 0, highest = 0;
    std::uint64_t boards = 0;       // looked at: the nominal one, the corners, the drawn ones
    std::uint64_t untrimmable = 0;  // no wiper position on the whole chain trims them
    std::size_t corners = 0;
};

// The wiper that the nominal board, every corner of the tolerances (each varied part at either
// limit, as FindWorstCase takes them) and, with `monteCarlo`, every board it draws need. With
// `corners`, the corners of the same boards already trimmed at the design point
// (FindDesignPointCorners, as the worst case without a calibration finds them), read rather
// than found again.
WiperNeeds FindWiperNeeds(const DrawnBoardTrimmer& boards,
                          const std::optional<MonteCarloRequest>& monteCarlo,
                          const DesignPointCorners* corners = nullptr);
// The same, the drawn boards' wipers taken from a Monte Carlo already run on `boards` with each
// board trimmed at the design point (RunMonteCarlo without a calibration): its lowest and highest
// wiper and its boards without one, so that no board is trimmed a second time.
WiperNeeds FindWiperNeeds(const DrawnBoardTrimmer& boards, const ErrorStatistics& trimmedBoards,
                          const DesignPointCorners* corners = nullptr);

// The tolerances of the chain's parts: the trimmer's and the fixed parts', as fractions.
struct ChainTolerances {
    double trimmer = 0.10;
    double fixed = 0.01;
};

// Where the wiper of a chain R8 + R4 + R9 can stand for certain, its parts anywhere within their
// tolerances: from the highest R8 / total to the lowest (R8 + R4) / total, as fractions.
struct ChainReach {
    double lowest = 0, highest = 0;
};
ChainReach ReachOf(double r4Ohms, double r9Ohms, double r8Ohms, const ChainTolerances& tolerances);

struct Trimmer {
    double r4Ohms = 0, r9Ohms = 0, r8Ohms = 0;
    // The travel of R4 left beyond the boards needing the wiper lowest and highest, in % of its
    // whole travel, with the chain's parts at their worst for it.
    double marginLowPercent = 0, marginHighPercent = 0;
    // The trim's resolution at the design point, for the nominal board: the output's change for
    // one turn of a kTrimmerTurns-turn trimmer and for 1 % of its travel, and the reading's.
    double millivoltsPerTurn = 0, hectopascalsPerTurn = 0, millivoltsPerPercent = 0;
    WiperNeeds needs;
};

// The margins of a chain for `needs`, in % of R4's travel (negative where a board lies beyond
// its reach): low, high.
std::pair<double, double> TravelMargins(double r4Ohms, double r9Ohms, double r8Ohms,
                                        const ChainTolerances& tolerances, const WiperNeeds& needs);

// The standard trimmer values below `totalOhms`, ascending.
std::vector<double> StandardTrimmerValues(double totalOhms);

// The chain for `needs` of a board whose chain totals `totalOhms` (the model's): the smallest
// standard R4 for which fixed R8 and R9 of E24 or E96, R4 + R9 + R8 = totalOhms exactly, leave
// at least kLeastTravelMarginPercent at both ends; of its splits, the one with the larger
// smaller margin. Its resolution from `millivoltsPerFraction`, the output's change per fraction of
// the chain at the nominal board's wiper, and `millivoltsPerHectopascal`. Nothing when no chain
// does: a board untrimmable on the whole chain, or a spread wider than any trimmer leaves room.
std::optional<Trimmer> SizeTrimmer(double totalOhms, const ChainTolerances& tolerances,
                                   const WiperNeeds& needs, double millivoltsPerFraction,
                                   double millivoltsPerHectopascal);

// The chain for the boards of `boards` (the nominal one, every corner and, with `monteCarlo`, its
// drawn boards), its total the model's, the trimmer at the chain's tolerance as the analysis
// varies it and the fixed parts at 1 %, the resolution at the nominal board's trimmed wiper.
std::optional<Trimmer> SizeTrimmerFor(const DrawnBoardTrimmer& boards,
                                      const std::optional<MonteCarloRequest>& monteCarlo,
                                      const DesignPointCorners* corners = nullptr);
// The same, the drawn boards' wipers from a Monte Carlo already run on `boards`, each board
// trimmed at the design point (FindWiperNeeds above).
std::optional<Trimmer> SizeTrimmerFor(const DrawnBoardTrimmer& boards,
                                      const ErrorStatistics& trimmedBoards,
                                      const DesignPointCorners* corners = nullptr);

}  // namespace velmarq::designer
