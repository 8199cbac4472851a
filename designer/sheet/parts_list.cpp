/*
 * Gathers the parts of many designs into one order and writes it as CSV. Add takes one design at a
 * time: it chooses the R3 to fit, merges the board's parts into rows keyed by what is ordered,
 * then has AddRequirements widen the ranges the sensor, amplifiers and reference must meet, and
 * AddKit collect the replacement R3s of a select-on-test table. Csv and the two warnings read only
 * these running totals, so they belong after the last Add. A design without an R3 to fit is
 * counted as left out and adds nothing else.
 */
#include "designer/sheet/parts_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

#include "core/sensor.h"
#include "core/shown_text.h"
#include "designer/entries/error_units.h"
#include "designer/outputs/csv_field.h"
#include "designer/parts/fitted_r3.h"
#include "designer/parts/standard_values.h"
#include "designer/sheet/board_parts.h"
#include "designer/sheet/order_quantity.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/tolerances.h"

namespace velmarq::designer {

namespace {

// A part's value as listed: no part is made finer than six significant digits, and a chain
// summed in kilohm (5.6 + 1.8 + 2) is 9400 ohms on the order, not 9399.999999999998.
constexpr int kValueDigits = 6;

// Turns the rounded text back into a number, so that two values that print alike are also equal as
// map keys and share a row. Text that is no number gives 0.
double ReadBack(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Keeps the order in which names first came, which is the order the row prints them in.
void AddOnce(std::vector<std::string>& names, std::string_view name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
}

std::string Joined(const std::vector<std::string>& names, std::string_view between) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) text += between;
        text += name;
    }
    return text;
}

// `text` cut to at most `bytes`, at the start of a UTF-8 character, with "..." when cut.
std::string Shortened(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    // The dots count towards the limit, so `bytes` must be at least 3: with 40, a longer text
    // keeps at most 37 bytes. The loop then steps back over UTF-8 continuation bytes, so that no
    // character is cut in half.
    std::size_t end = bytes - 3;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "...";
}

// The spares of a row: `hundredths` of a percent of `net`, rounded up, in whole numbers.
std::uint64_t WithSpares(std::uint64_t net, std::uint64_t hundredths) {
    // Integer arithmetic that rounds the spares up. For 101 parts at 2.5 %, given as 250: 101 x
    // 250 + 9999 = 35249, divided by 10000 gives 3, so 104 are ordered. With 0 hundredths nothing
    // is added, and any share above 0 of a row with parts adds at least one.
    return net + (net * hundredths + 9999) / 10000;
}

std::string Percent(double fraction) { return Rounded(fraction * 100, kValueDigits); }
std::string PartsPerMillion(double fraction) { return Rounded(fraction * 1e6, kValueDigits); }

// The temperature coefficient, a fraction per kelvin, of each resistor to order, by its name on
// the board: the coefficients the analysis in service takes (their defaults, then --tempco), so
// that the parts ordered are the parts analysed. The chain's fixed parts R8 and R9 are metal film
// as the board's fixed parts are; its trimmer R4 has the chain's coefficient.
std::map<std::string, double, std::less<>> TempcosByName(const std::vector<ToleratedPart>& parts) {
    std::map<std::string, double, std::less<>> byName;
    for (const ToleratedPart& part : parts) {
        // The sensor's entries are no resistors of the board, so their coefficients must not get
        // into the map.
        if (part.kind != ToleranceKind::BoardPart && part.kind != ToleranceKind::R3Part) continue;
        byName[part.name] = part.tempco;
        if (part.kind == ToleranceKind::BoardPart && part.role == PartRole::Chain) {
            byName["R4"] = part.tempco;
        }
    }
    const double fixedPart = DefaultTempco(PartRole::Stage1Base, SensorSupplyWiring::Ratiometric);
    // emplace leaves a coefficient already listed under the name as it is, whereas R4 above is
    // assigned.
    byName.emplace("R8", fixedPart);
    byName.emplace("R9", fixedPart);
    return byName;
}

// What R3, or one of its parts, does on the board.
std::string R3Role(std::size_t index, std::size_t parts, Connection connection) {
    // The letter follows the index, as in the part's name: index 1 of 3 reads "part b of 3".
    if (parts == 1) return "R3, sets stage 2's gain and offset";
    std::string role = "R3, part ";
    role += static_cast<char>('a' + index);
    role += " of ";
    role += std::to_string(parts);
    role += " joined ";
    role += ConnectionName(connection);
    return role;
}

}  // namespace

// A row whose boards take different counts of it, said where a buyer reads the row: Quantity Per
// Board times Boards is then more than the Net Quantity.
std::string PartsList::UnevenCountText(const Row& row) {
    // If 10 boards take 1 and 5 boards take 2, the net is 20, while the row's Quantity Per Board
    // of 2 times its 15 boards would give 30. The text lists both groups so that the buyer can see
    // where the difference comes from.
    std::string text = "; not the same on every board: ";
    bool first = true;
    for (const auto& [count, boards] : row.boardsByCount) {
        if (!first) text += ", ";
        first = false;
        text += std::to_string(boards) + (boards == 1 ? " board takes " : " boards take ") +
                std::to_string(count);
    }
    text += " (Net Quantity " + std::to_string(row.net) +
            " in all; Quantity Per Board gives the most one board takes)";
    return text;
}

std::optional<std::string> UnusedQuantityWarning(const PartsList& list,
                                                 const PartsListRequest& order) {
    // Silent when no quantity was given, when nothing was counted, or when at least one design
    // took its boards from the quantity.
    if (!order.boardsPerDesign || list.designs() == 0 || list.designsOnQuantity() > 0) {
        return std::nullopt;
    }
    const std::string n = std::to_string(*order.boardsPerDesign);
    return "--quantity " + n +
           " is not used: every site of the list gives its own boards (its boards column), and "
           "the parts list counts those; leave a site's boards blank to build " +
           n + " of it";
}

std::optional<std::string> LeftOutWarning(const PartsList& list) {
    if (list.leftOut() == 0) return std::nullopt;
    std::string names;
    for (const std::string& name : list.leftOutShown()) {
        if (!names.empty()) names += "; ";
        names += name;
    }
    // The names kept are capped at kShownSites while the count is not, so the rest is given as a
    // number: 12 left out with 10 names shown ends in "and 2 more".
    if (list.leftOut() > list.leftOutShown().size()) {
        names += "; and " + std::to_string(list.leftOut() - list.leftOutShown().size()) + " more";
    }
    const bool one = list.leftOut() == 1;
    // Add counts a design either as left out or in designs(), so the two together are all the
    // designs given.
    return "the parts list orders nothing for " + std::to_string(list.leftOut()) + " of the " +
           std::to_string(list.leftOut() + list.designs()) + " designs, " + names + ": " +
           (one ? "it faulted or has" : "they faulted or have") + " no R3 to fit, so " +
           (one ? "its" : "their") + " boards are not counted; mend " + (one ? "it" : "them") +
           " and run again before the order is placed";
}

void PartsList::Span::Add(double value) {
    // An infinite or NaN value would spoil the range for every later design, so it is passed over.
    // The first finite value sets both ends, which is why low and high mean nothing until `any` is
    // true.
    if (!std::isfinite(value)) return;
    low = any ? std::min(low, value) : value;
    high = any ? std::max(high, value) : value;
    any = true;
}

PartsList::PartsList(const CircuitModel& model, DesignRequest request, PartsListRequest order)
    : model_(model), request_(std::move(request)), order_(order) {}

// `number` is the design's place in the run. It names a design that has neither a site nor a line,
// and consecutive numbers are folded into ranges, which needs designs to be added in rising order.
void PartsList::Add(const DesignRecord& record, std::uint64_t number) {
    const StandardValueRequest standard = StandardRequestOf(record, request_.standard);
    // A faulted record's state is not used to choose an R3; it goes the same way as a design for
    // which none can be chosen.
    const std::optional<FittedR3> fitted =
        record.Faulted() ? std::nullopt : ChooseFittedR3(record.state, standard, record.standard);
    if (!fitted) {
        // Said at the end (LeftOutWarning): an order that lacks a site's boards must say so.
        ++leftOut_;
        if (leftOutShown_.size() < kShownSites) {
            const std::string line = record.line > 0 ? "line " + std::to_string(record.line) : "";
            leftOutShown_.push_back(record.site.empty()
                                        ? (line.empty() ? "#" + std::to_string(number) : line)
                                    : line.empty() ? ShownText(record.site)
                                                   : ShownText(record.site) + " (" + line + ")");
        }
        return;
    }
    ++designs_;
    // The site's own boards come first, then --quantity, then the default. Designs without boards
    // of their own are counted just below, which is how UnusedQuantityWarning knows whether the
    // quantity had any effect.
    const std::uint64_t boards = record.boards > 0
                                     ? record.boards
                                     : order_.boardsPerDesign.value_or(kDefaultBoardsPerDesign);
    if (record.boards == 0) ++designsOnQuantity_;
    boards_ += boards;
    // A site list's row is named by its site, or by its line when it has no name.
    std::string site = record.site;
    if (site.empty() && record.line > 0) site = "line " + std::to_string(record.line);

    // This board's parts by what is ordered, each with how many the board takes.
    std::map<Key, std::uint64_t> onBoard;
    const std::vector<BoardPartToFit> parts =
        BoardPartsToFit(record.state, model_, *fitted, standard, record.trimmer);
    // The loop below takes the first r3Parts entries of `parts` to be R3's own, so it depends on
    // the order in which BoardPartsToFit returns them.
    const std::size_t r3Parts = fitted->r3.partsOhms.size();
    std::vector<ToleratedPart> tolerated =
        ToleratedParts(model_.DescribeBoard(record.state), fitted->r3,
                       fitted->partTolerance.value_or(SeriesTolerance(Series::E96)),
                       request_.tolerance.sensorSupply, request_.tolerance.settings);
    // Must come before TempcosByName, which copies the coefficients out of this list, and before
    // AddRequirements, which keeps whole parts from it for Csv to print.
    SetServiceCoefficients(tolerated, request_.tolerance.sensorSupply, request_.tolerance.tempcos,
                           request_.tolerance.drifts);
    const auto tempcos = TempcosByName(tolerated);
    // Kit rows share one coefficient, taken from the first design that has one for R3. R3a speaks
    // for all the parts of a joined R3.
    if (kitTempco_.empty()) {
        const auto r3 = tempcos.find(r3Parts > 1 ? "R3a" : "R3");
        if (r3 != tempcos.end()) kitTempco_ = PartsPerMillion(r3->second);
    }
    // A design's own R3 is no series' value: nothing to order by value.
    const bool r3Designed = fitted->from == FittedFrom::Design;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const BoardPartToFit& part = parts[i];
        const bool ofR3 = i < r3Parts;
        // A designed R3 is tested first, so it gets its own group whatever else holds for the
        // part.
        const Group group = ofR3 && r3Designed ? Group::DesignedR3
                            : part.trimmer     ? Group::Trimmer
                                               : Group::Resistor;
        // Designed R3s differ from design to design; a value of 0 in the key gathers them in one
        // row per tolerance and coefficient. Csv leaves that row's value empty, so the 0 is never
        // printed.
        const double value =
            group == Group::DesignedR3 ? 0 : ReadBack(Rounded(part.ohms, kValueDigits));
        const std::string tolerance = part.tolerance ? Percent(*part.tolerance) : "";
        const auto tempco = tempcos.find(part.name);
        // Tolerance and coefficient enter the key as printed text, so parts that would read the
        // same in the list are one row. Two equal resistors on a board become one row with a count
        // of 2 and both designators.
        const Key key{group, value, tolerance,
                      tempco == tempcos.end() ? "" : PartsPerMillion(tempco->second)};
        ++onBoard[key];
        Row& row = rows_[key];
        AddOnce(row.designators, part.name);
        if (ofR3) {
            AddOnce(row.roles, R3Role(i, r3Parts, fitted->r3.connection));
            if (r3Parts > 1) AddOnce(row.connections, ConnectionName(fitted->r3.connection));
        } else {
            AddOnce(row.roles, part.description);
        }
    }
    // A second pass, because a row's count per board is known only once all the board's parts are
    // seen. A design with 2 of a part on 50 boards and another with 1 on 20 give a net of 120, 70
    // boards and 2 per board.
    for (const auto& [key, count] : onBoard) {
        Row& row = rows_[key];
        row.perBoard = std::max(row.perBoard, count);
        row.boards += boards;
        row.net += count * boards;
        row.boardsByCount[count] += boards;
        // Named sites are listed until kShownSites is reached. Nameless designs are kept as runs
        // of numbers: 3, 4 and 5 become the pair (3, 5), and a run can still grow when the list is
        // full because it takes no more room. Whatever finds no place is only counted in `more`.
        SitesSeen& seen = row.sites;
        if (!site.empty() && seen.shown.size() < kShownSites) {
            seen.shown.push_back(Shortened(site, kShownSiteBytes));
        } else if (site.empty() && !seen.numbers.empty() &&
                   seen.numbers.back().second + 1 == number) {
            seen.numbers.back().second = number;
        } else if (site.empty() && seen.shown.size() + seen.numbers.size() < kShownSites) {
            seen.numbers.emplace_back(number, number);
        } else {
            ++seen.more;
        }
    }
    AddRequirements(record, tolerated);
    AddKit(record, boards);
}

// Widens the ranges that the active parts of all designs must cover, and keeps the grades that Csv
// quotes. `tolerated` must already carry its service coefficients, as the parts are stored with
// them.
void PartsList::AddRequirements(const DesignRecord& record,
                                const std::vector<ToleratedPart>& tolerated) {
    const DesignState& s = record.state;
    const ErrorScale scale(s);
    for (const int end : {1, 2}) {
        // From inches of mercury at the site to kilopascal at the station: 29.92 with a ratio of
        // 0.9 is about 91.2 kPa. Both ends of the span are added, and Span sorts out which is
        // lower.
        stationKilopascal_.Add(s.SiteInputs[end] * s.PressureRatio * kKilopascalPerInchOfMercury);
    }
    // The stage's output is linear in the sensor's voltage, so the two ends of the span bound
    // everything between them.
    stage1Volts_.Add(s.Gain1 * s.LoVin - s.Offset1);
    stage1Volts_.Add(s.Gain1 * s.HiVin - s.Offset1);
    stage2Volts_.Add(s.LoVolts);
    stage2Volts_.Add(s.HiVolts);
    // Both offsets are drawn from the reference, so a reference off by a fraction d after the
    // trim moves the output by -(Gain2 Offset1 + Offset2) d at every reading: per 0.1 %, in mV,
    // the volts themselves.
    const double perTenth = std::fabs(s.Gain2 * s.Offset1 + s.Offset2);
    // With 6 V in the brackets a change of 0.001 moves the output by 0.006 V, that is 6 mV. The
    // worst design sets the figure the reference's row quotes, and a figure that is not finite is
    // kept out of the maximum.
    if (std::isfinite(perTenth)) {
        referenceMillivolts_ = std::max(referenceMillivolts_, perTenth);
        referenceHectopascals_ = std::max(referenceHectopascals_,
                                          std::fabs(perTenth / scale.MillivoltsPerHectopascal()));
    }
    // The grades the tolerance analysis and the analysis in service take are the run's, the same
    // for every design: the first design's say them.
    if (!sensorSpan_) {
        // Runs for the first design only, with sensorSpan_ as the mark that it has been done.
        for (const ToleratedPart& part : tolerated) {
            if (part.kind == ToleranceKind::SensorSpan) sensorSpan_ = part;
            if (part.kind == ToleranceKind::SensorOffset) sensorOffset_ = part;
            if (part.kind == ToleranceKind::BoardPart && part.role == PartRole::Reference) {
                reference_ = part;
            }
            // One row orders both amplifiers, so it asks for the stricter of their grades.
            if (part.kind == ToleranceKind::BoardPart && (part.role == PartRole::Stage1AmpOffset ||
                                                          part.role == PartRole::Stage2AmpOffset)) {
                // The first amplifier found sets the grade and the second can only tighten it.
                // Tolerance and coefficient are compared separately, so 0.5 mV from one stage can
                // stand beside the lower coefficient of the other.
                if (!amplifierOffset_) {
                    amplifierOffset_ = part;
                } else {
                    amplifierOffset_->tolerance =
                        std::min(amplifierOffset_->tolerance, part.tolerance);
                    amplifierOffset_->tempco = std::min(amplifierOffset_->tempco, part.tempco);
                }
            }
        }
        // Without a sensor span in the list a default part is stored, so that the mark is set and
        // later designs are not searched again.
        if (!sensorSpan_) sensorSpan_ = ToleratedPart{};
    }
}

void PartsList::AddKit(const DesignRecord& record, std::uint64_t boards) {
    // Only a design calibrated by select on test, with its replacement draws worked out, has a
    // kit.
    if (!record.calibration || !record.calibration->selectOnTest || !record.replacements) return;
    const SelectOnTest& table = *record.calibration->selectOnTest;
    const ReplacementDraws& draws = *record.replacements;
    // perRow[i] is read beside rows[i] below, so the two must be equally long, and draws.boards
    // later divides the draws into a chance, so it can't be 0.
    if (draws.boards == 0 || draws.perRow.size() != table.rows.size()) return;
    // Counted for every design with a usable table, even when none of its boards drew another R3,
    // because the kit rows give their figures against all these boards.
    kitBoards_ += boards;
    const std::string second = Rounded(table.secondReadingInHg, kValueDigits);
    const double fittedOhms = record.calibration->fitted.r3.Ohms();
    // Each value of the table's other R3s: the boards that read within a row naming it, and the
    // most of it one such row takes. A board reads within one row only.
    std::map<KitKey, std::pair<std::uint64_t, int>> drawn;
    std::map<KitKey, std::vector<std::string>> names;
    const std::optional<double> tolerance = record.calibration->fitted.partTolerance;
    const std::string toleranceText = Percent(tolerance.value_or(SeriesTolerance(table.series)));
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const R3Combination& r3 = table.rows[i].r3;
        // A board that reads within the row of the R3 already fitted needs no replacement, and a
        // row no board drew adds nothing to order.
        if (r3.Ohms() == fittedOhms || draws.perRow[i] == 0) continue;
        // Equal parts within one R3 are counted together first: two of 10000 ohms make one entry
        // with a count of 2, named R3a and R3b.
        std::map<KitKey, int> inRow;
        for (std::size_t p = 0; p < r3.partsOhms.size(); ++p) {
            const KitKey key{ReadBack(Rounded(r3.partsOhms[p], kValueDigits)), toleranceText};
            ++inRow[key];
            std::string name = "R3";
            if (r3.partsOhms.size() > 1) name += static_cast<char>('a' + p);
            AddOnce(names[key], name);
        }
        for (const auto& [key, count] : inRow) {
            // Rows exclude each other, so their draws can be added. A value in one row drawn 30
            // times with 1 part and in another drawn 20 times with 2 parts gets 50 draws at 2
            // parts each, which errs towards ordering enough.
            auto& [boardsDrawn, most] = drawn[key];
            boardsDrawn += draws.perRow[i];
            most = std::max(most, count);
        }
    }
    for (const auto& [key, value] : drawn) {
        KitRow& row = kit_[key];
        for (const std::string& name : names[key]) AddOnce(row.designators, name);
        // The chance is kept as whole numbers, draws and boards simulated, so that designs with
        // the same chance and count meet in one entry without comparing fractions. Their boards
        // then form one binomial group in CountAtLevel.
        row.boardsByChance[{value.first, draws.boards, value.second}] += boards;
    }
}

// Writes the ordered parts, then the active parts, then the kits. Each of the three writes the
// same 14 columns in the same order, with empty cells where a column doesn't apply, so a column
// added to kPartsListHeader has to be added in all three.
std::string PartsList::Csv() const {
    std::string out = kPartsListHeader;
    out += "\r\n";
    // Both helpers put the comma before their cell, so a row's first cell is written with
    // AppendCsvField alone.
    const auto field = [&](std::string_view text) {
        out += ',';
        AppendCsvField(out, text);
    };
    const auto number = [&](std::uint64_t n) {
        out += ',';
        out += std::to_string(n);
    };
    for (const auto& [key, row] : rows_) {
        const auto& [group, value, tolerance, tempco] = key;
        AppendCsvField(out, Joined(row.designators, ", "));
        if (group == Group::DesignedR3) {
            field("");
        } else {
            out += ',';
            out += Rounded(value, kValueDigits);
        }
        number(WithSpares(row.net, order_.sparesHundredthsPercent));
        number(row.perBoard);
        number(row.boards);
        number(row.net);
        std::string type = group == Group::Trimmer ? "Trimmer" : "Resistor";
        // The number of turns is claimed only when the row holds R4 and no other trimmer.
        if (group == Group::Trimmer && row.designators == std::vector<std::string>{"R4"}) {
            type = "Trimmer, " + Rounded(kTrimmerTurns) + " turns";
        }
        std::string description = Joined(row.roles, "; ");
        if (row.boardsByCount.size() > 1) description += UnevenCountText(row);
        if (group == Group::DesignedR3) {
            description +=
                "; the value each design computes, no series' value: give --series, "
                "--stock or --r3 for a part to order";
        }
        field(type);
        field(description);
        // Only a plain resistor is looked up in the series; a trimmer or a designed R3 leaves the
        // cell empty.
        const std::optional<Series> series =
            group == Group::Resistor ? SeriesOf(value) : std::nullopt;
        field(series ? SeriesName(*series) : "");
        field(tolerance);
        field(tempco);
        field(Joined(row.connections, ", "));
        field("");
        std::string sites;
        for (const std::string& name : row.sites.shown) {
            if (!sites.empty()) sites += "; ";
            sites += name;
        }
        // A run prints as "#3-#5", a single design as "#3".
        for (const auto& [first, last] : row.sites.numbers) {
            if (!sites.empty()) sites += "; ";
            sites += '#' + std::to_string(first);
            if (last != first) sites += "-#" + std::to_string(last);
        }
        if (row.sites.more > 0) sites += "; and " + std::to_string(row.sites.more) + " more";
        field(sites);
        out += "\r\n";
    }
    // The ranges quoted below have values only once a design has been counted, so a list without
    // designs leaves the active parts out.
    if (designs_ > 0) {
        const auto active = [&](std::string_view designator, std::string_view value,
                                std::uint64_t perBoard, std::string_view type,
                                const std::string& description, std::string_view tolerance,
                                std::string_view tempco) {
            AppendCsvField(out, designator);
            field(value);
            // Every counted board takes the same number of these parts, so the net is a plain
            // product: 2 amplifiers on 150 boards make 300.
            const std::uint64_t net = perBoard * boards_;
            number(WithSpares(net, order_.sparesHundredthsPercent));
            number(perBoard);
            number(boards_);
            number(net);
            field(type);
            field(description);
            field("");  // Series
            field(tolerance);
            field(tempco);
            // The last three columns stay empty for active parts.
            for (int i = 0; i < 3; ++i) out += ',';
            out += "\r\n";
        };
        // Stands in for a grade the tolerance list didn't hold. The references below may bind to
        // it, so it has to live as long as they do.
        const ToleratedPart none;
        const ToleratedPart& span = sensorSpan_ ? *sensorSpan_ : none;
        const ToleratedPart& offset = sensorOffset_ ? *sensorOffset_ : none;
        const ToleratedPart& amplifier = amplifierOffset_ ? *amplifierOffset_ : none;
        const ToleratedPart& reference = reference_ ? *reference_ : none;
        // The span's grades are fractions, shown as a percentage and ppm. The offset's are in
        // volts, hence the factor of 1000 to millivolts.
        active("sensor", "pressure sensor", 1, "Pressure sensor",
               "absolute, on the board's 5 V, output ratiometric to it: 5 x (0.009 x kPa - 0.095) "
               "V, 0.2 V at 15 kPa; must read " +
                   Fixed(stationKilopascal_.low, 2) + " to " + Fixed(stationKilopascal_.high, 2) +
                   " kPa (the station pressures of these designs); span within " +
                   Percent(span.tolerance) + " % and offset within " +
                   Rounded(offset.tolerance * 1000, kValueDigits) + " mV, " +
                   PartsPerMillion(span.tempco) + " ppm/K of span and " +
                   Rounded(offset.tempco * 1000, kValueDigits) +
                   " mV/K of offset, as the tolerance analysis takes them",
               "", "");
        // The amplifiers' grades are in volts as well: 0.0005 reads 0.5 mV, and a coefficient of
        // 0.000005 reads 5 uV/K.
        active("stage1-amplifier, stage2-amplifier", "operational amplifier", 2,
               "Operational amplifier",
               "one for each stage (or one dual); its output must swing " +
                   Fixed(stage1Volts_.low, 3) + " to " + Fixed(stage1Volts_.high, 3) +
                   " V in stage 1 and " + Fixed(stage2Volts_.low, 3) + " to " +
                   Fixed(stage2Volts_.high, 3) +
                   " V in stage 2 over the span, within its supply of 0 to 10 V; input offset "
                   "within " +
                   Rounded(amplifier.tolerance * 1000, kValueDigits) + " mV and " +
                   Rounded(amplifier.tempco * 1e6, kValueDigits) +
                   " uV/K, as the tolerance analysis takes it",
               "", "");
        // The only active row that also fills the tolerance and coefficient columns, as the
        // reference has one of each; the other two rows state theirs in the description.
        active("reference", "10 V reference", 1, "Voltage reference",
               "10 V for the potentiometer chain and stage 2's leg B, within " +
                   Percent(reference.tolerance) + " % as made, " +
                   PartsPerMillion(reference.tempco) + " ppm/K and " +
                   PartsPerMillion(reference.driftPerYear) +
                   " ppm a year, as the tolerance analysis takes it; the trim at one pressure "
                   "leaves part of its initial error at the other end of the span (--tolerance "
                   "reference=PCT --worst-case shows how much), and a change of 0.1 % after the "
                   "trim moves the output by up to " +
                   Fixed(referenceMillivolts_, 3) + " mV (" + Fixed(referenceHectopascals_, 3) +
                   " hPa) at every reading",
               Percent(reference.tolerance), PartsPerMillion(reference.tempco));
    }
    for (const auto& [key, row] : kit_) {
        const auto& [value, tolerance] = key;
        // One share for each distinct chance: 50 draws in 1000 simulated boards become a
        // probability of 0.05 for each of the boards to build.
        std::vector<BoardShare> shares;
        std::uint64_t perBoard = 0;
        for (const auto& [chance, boards] : row.boardsByChance) {
            const auto& [drawn, of, count] = chance;
            shares.push_back({boards, static_cast<double>(drawn) / static_cast<double>(of), count});
            perBoard = std::max<std::uint64_t>(perBoard, count);
        }
        std::vector<std::string> designators;
        for (const std::string& name : row.designators) designators.push_back(name + " kit");
        // Designators were gathered as rows and designs came up, so they are sorted here to give
        // R3a before R3b whichever was met first.
        std::sort(designators.begin(), designators.end());
        AppendCsvField(out, Joined(designators, ", "));
        out += ',';
        out += Rounded(value, kValueDigits);
        // This count already allows for chance at kReplacementLevel, so no spares are added. It
        // holds for this value alone: each kit row meets the level separately.
        const std::uint64_t toOrder = CountAtLevel(shares, kReplacementLevel);
        number(toOrder);
        number(perBoard);
        number(kitBoards_);
        field("");
        field("Resistor");
        // A value the table names but the run's boards need with less than 1 % probability
        // stays listed, so that the bench knows it, with none to order and why.
        field(toOrder > 0 ? std::string(kKitDescription) : std::string(kKitNoneDescription));
        const std::optional<Series> series = SeriesOf(value);
        field(series ? SeriesName(*series) : "");
        field(tolerance);
        field(kitTempco_);
        field("");
        out += ',';
        // The expected number needed per 100 boards with a kit, in the column that the other rows
        // leave empty: 5 expected among 200 boards reads 2.50.
        out += Fixed(100 * ExpectedCount(shares) / static_cast<double>(kitBoards_), 2);
        field("");
        out += "\r\n";
    }
    return out;
}

}  // namespace velmarq::designer
