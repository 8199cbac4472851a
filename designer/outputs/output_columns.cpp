/*
 * Makes the CSV column names of a design's entries from their site list names and units, and
 * gathers what the columns of the best R3 option read.
 */
#include "designer/outputs/output_columns.h"

#include "designer/entries/entry_units.h"
#include "designer/parts/combination_text.h"
#include "designer/parts/r3_ranking.h"

namespace velmarq::designer {

std::string EntryNumberColumn(const EntryField& field) {
    std::string name = SiteListColumn(field);
    std::string unit;
    for (const char c : std::string_view(field.unit))
        unit += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    // With no underscore, rfind gives npos, the largest size_t, and adding 1 wraps it to 0. For
    // "lo_volt" the sum is 3, so "volt" is tested against "v" and the name stays as it is.
    const std::size_t lastWord = name.rfind('_') + 1;  // 0 when the name is one word
    if (std::string_view(name).substr(lastWord).starts_with(unit)) return name;
    return name + '_' + unit;
}

std::string MetricEntryColumn(const EntryField& field) {
    const std::optional<std::string_view> unit = MetricUnitOf(field.unit);
    if (!unit) return {};
    std::string name = SiteListColumn(field) + '_';
    for (const char c : *unit) name += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return name;
}

std::string EntryTypedColumn(const EntryField& field) { return SiteListColumn(field) + "_typed"; }

OptionRow BestOptionRow(const StandardValueReport& report, const ErrorScale& scale) {
    const std::vector<R3Option>& options = report.search.options;
    // The row holds references to the option and the scale, so both the report and the scale must
    // outlive it.
    OptionRow row{options.front(), scale, CombinationText(options.front().r3),
                  report.rankedByYield};
    if (!report.rankedByYield) return row;
    const std::vector<std::size_t> alike = IndistinguishableFromTheBest(options);
    row.indistinguishableCount = alike.size();
    for (const std::size_t place : alike) {
        if (!row.indistinguishable.empty()) row.indistinguishable += ' ';
        row.indistinguishable += std::to_string(place);
    }
    // Places count from 1, hence the 1 taken off to index the options; place 1 is the best option
    // itself.
    row.simplestTyped = CombinationText(options[SimplestIndistinguishable(options) - 1].r3);
    return row;
}

}  // namespace velmarq::designer
