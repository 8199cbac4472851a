#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/circuit_model.h"
#include "designer/record/design_record.h"
#include "designer/record/design_request.h"
#include "designer/tolerance/tolerances.h"

namespace velmarq::designer {

// What the parts list is asked for beyond the designs: the spares and the boards of a design
// whose site gives none.
struct PartsListRequest {
    // --spares: the share added to each row's quantity, in hundredths of a percent (1000 is
    // 10 %), rounded up per row.
    std::uint64_t sparesHundredthsPercent = 0;
    // --quantity, for a design whose site has no `boards`; kDefaultBoardsPerDesign when not given.
    std::optional<std::uint64_t> boardsPerDesign;
};
inline constexpr std::uint64_t kDefaultBoardsPerDesign = 1;
inline constexpr std::uint64_t kMostSparesHundredthsPercent = 100'000;  // 1000 %
inline constexpr std::uint64_t kMostBoardsPerDesign = 1'000'000;

// The share of the boards that the replacement kit is ordered for: the count that suffices for
// the run's boards with this probability.
inline constexpr double kReplacementLevel = 0.99;
// What a kit row says of itself: one to order, and one the run's boards are not likely to need.
inline constexpr std::string_view kKitDescription =
    "replacement R3 for the select-on-test table; enough for the run's boards with 99 % "
    "probability";
inline constexpr std::string_view kKitNoneDescription =
    "replacement R3 that the select-on-test table names; none to order, as the run's boards "
    "call for it with less than 1 % probability (Per 100 Boards); order one if a board reads "
    "in its row";

// The parts to order for every design of a run (one design, a sweep or a site list), so that one
// order covers them all: one row per orderable part, however many designators and roles it
// serves, with how many each board needs, how many boards need it, and how many to order.
// R3 is the R3 fitted (fitted_r3.h); the fixed parts and the chain are those the edition's model
// describes (board_parts.h). The sensor, the amplifiers and the reference follow as rows that say
// what they must meet on these boards, and the replacement kit of the select-on-test table last.
//
// Memory: what a row keeps does not grow with the designs. A row holds its counts, the
// designators and roles it serves (a few names of the board), and at most kShownSites names of
// the sites that fit it, each cut to kShownSiteBytes; the rows are as many as the distinct values
// of the parts (of the series, or the stock, or the one given), never one per design. A design's
// own R3, which is no part to order, is one row for all of them.
class PartsList {
  public:
    PartsList(const CircuitModel& model, DesignRequest request, PartsListRequest order = {});

    // Adds the parts of the boards of `record`: its site's `boards`, else the request's. A record
    // that faulted, or whose R3 cannot be fitted, adds none. `number` is the design's place in
    // the run, from 1: it names a design without a site ("#3").
    void Add(const DesignRecord& record, std::uint64_t number);
    std::uint64_t designs() const { return designs_; }
    std::uint64_t boards() const { return boards_; }
    // The designs added whose boards are --quantity's (or its default), their site giving none.
    std::uint64_t designsOnQuantity() const { return designsOnQuantity_; }
    // The designs added that order nothing, having faulted or no R3 to fit, and the first
    // kShownSites of them by name, escaped for a message.
    std::uint64_t leftOut() const { return leftOut_; }
    const std::vector<std::string>& leftOutShown() const { return leftOutShown_; }

    // The list as CSV, CR LF line ends, with the header kPartsListHeader and one row per
    // orderable part: the resistors by value, the trimmer, R3 as designed when it is no series'
    // value, the sensor, the amplifiers, the reference, then the replacement kit by value.
    std::string Csv() const;

    static constexpr std::size_t kShownSites = 3;
    static constexpr std::size_t kShownSiteBytes = 60;

  private:
    enum class Group { Resistor, Trimmer, DesignedR3, Sensor, Amplifier, Reference };
    // What makes a part one to order: its kind, value in ohms as listed, tolerance and
    // temperature coefficient (ppm/K), each as listed.
    using Key = std::tuple<Group, double, std::string, std::string>;

    // The first kShownSites names met, and how many more.
    struct SitesSeen {
        std::vector<std::string> shown;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> numbers;  // unnamed, as runs
        std::uint64_t more = 0;
    };
    struct Row {
        std::vector<std::string> designators;  // in the order met, once each
        std::vector<std::string> roles;
        std::vector<std::string> connections;
        std::uint64_t perBoard = 0;  // the most any one board needs
        std::uint64_t boards = 0;
        std::uint64_t net = 0;  // over every board, before the spares
        // The boards by how many of the part each takes, the most first: more than one count
        // where the part serves other roles on some boards than on others (a few at most).
        std::map<std::uint64_t, std::uint64_t, std::greater<>> boardsByCount;
        SitesSeen sites;
    };
    // A replacement value: the boards that may need it, grouped by their chance (drawn/boards)
    // and by how many of it such a board needs.
    struct KitRow {
        std::vector<std::string> designators;
        std::map<std::tuple<std::uint64_t, std::uint64_t, int>, std::uint64_t> boardsByChance;
    };
    using KitKey = std::tuple<double, std::string>;

    static std::string UnevenCountText(const Row& row);
    void AddKit(const DesignRecord& record, std::uint64_t boards);
    void AddRequirements(const DesignRecord& record, const std::vector<ToleratedPart>& tolerated);

    const CircuitModel& model_;
    DesignRequest request_;
    PartsListRequest order_;
    std::map<Key, Row> rows_;
    std::map<KitKey, KitRow> kit_;
    std::uint64_t designs_ = 0;
    std::uint64_t boards_ = 0;
    std::uint64_t designsOnQuantity_ = 0;
    std::uint64_t leftOut_ = 0;
    std::vector<std::string> leftOutShown_;
    std::uint64_t kitBoards_ = 0;  // the boards whose tables the kit reads
    std::string secondReadings_;   // where the kit's tables are read, as the rows say
    std::string kitTempco_;        // the replacements', as R3's own parts have it (ppm/K)
    // What the sensor, the amplifiers and the reference must meet, over every design.
    struct Span {
        double low = 0, high = 0;
        bool any = false;
        void Add(double value);
    };
    Span stationKilopascal_, stage1Volts_, stage2Volts_;
    double referenceMillivolts_ = 0, referenceHectopascals_ = 0;  // per 0.1 %, the most
    // Their grades as the tolerance analysis takes them (tolerance, tempco, drift).
    std::optional<ToleratedPart> sensorSpan_, sensorOffset_, amplifierOffset_, reference_;
};

// What to tell of a --quantity that no design took, every site giving its own boards: nothing
// when it was not given, or when some design took it.
std::optional<std::string> UnusedQuantityWarning(const PartsList& list,
                                                 const PartsListRequest& order);

// What to tell of the designs the list orders nothing for (faulted, or no R3 to fit): nothing
// when there are none.
std::optional<std::string> LeftOutWarning(const PartsList& list);

// The header of the parts list: Designator, Value and Quantity first, as spreadsheets and the
// BOM imports of assembly services read them without a mapping, then the rest.
inline constexpr const char* kPartsListHeader =
    "Designator,Value,Quantity,Quantity Per Board,Boards,Net Quantity,Type,Description,Series,"
    "Tolerance (%),Tempco (ppm/K),Connection,Per 100 Boards,Sites";

}  // namespace velmarq::designer
