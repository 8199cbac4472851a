#include "designer/sheet/parts_list.h"

#include <charconv>

#include "designer/outputs/csv_field.h"
#include "designer/parts/fitted_r3.h"
#include "designer/sheet/board_parts.h"
#include "designer/text/number_text.h"

namespace velmarq::designer {

namespace {

// A part's value as listed: no part is made finer than six significant digits, and a chain
// summed in kilohm (5.6 + 1.8 + 2) is 9400 ohms on the order, not 9399.999999999998.
constexpr int kValueDigits = 6;

double ReadBack(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

void AppendSites(std::string& out, const std::vector<std::string>& sites,
                 const std::vector<std::pair<std::uint64_t, std::uint64_t>>& numbers) {
    std::string text;
    const auto next = [&] {
        if (!text.empty()) text += "; ";
    };
    for (const std::string& site : sites) {
        next();
        text += site;
    }
    for (const auto& [first, last] : numbers) {
        next();
        text += '#';
        text += std::to_string(first);
        if (last != first) {
            text += "-#";
            text += std::to_string(last);
        }
    }
    AppendCsvField(out, text);
}

}  // namespace

void PartsList::Add(const DesignRecord& record, std::uint64_t number) {
    if (record.Faulted()) return;
    const std::optional<FittedR3> fitted = ChooseFittedR3(record.state, request_, record.standard);
    if (!fitted) return;
    ++designs_;
    // A site list's row is named by its site, or by its line when it has no name.
    std::string site = record.site;
    if (site.empty() && record.line > 0) site = "line " + std::to_string(record.line);
    std::size_t index = 0;
    const std::size_t r3Parts = fitted->r3.partsOhms.size();
    for (const BoardPartToFit& part : BoardPartsToFit(record.state, model_, *fitted, request_)) {
        // R3's parts, then the fixed ones, then the chain: the board's order.
        const std::size_t place = index++;
        const int group = place < r3Parts ? 0 : part.trimmer ? 2 : 1;
        const std::string value = Rounded(part.ohms, kValueDigits);
        const std::string series = part.series ? std::string(SeriesName(*part.series)) : "";
        const std::string tolerance =
            part.tolerance ? Rounded(*part.tolerance * 100, kValueDigits) + "%" : "";
        Row& row =
            rows_[{group, group == 1 ? place : 0, part.name, ReadBack(value), series, tolerance}];
        ++row.quantity;
        if (!site.empty()) {
            row.sites.push_back(site);
        } else if (!row.numbers.empty() && row.numbers.back().second + 1 == number) {
            row.numbers.back().second = number;
        } else {
            row.numbers.emplace_back(number, number);
        }
    }
}

std::string PartsList::Csv() const {
    std::string out = "part,value,series,tolerance,quantity,sites\r\n";
    for (const auto& [key, row] : rows_) {
        const auto& [group, place, name, value, series, tolerance] = key;
        AppendCsvField(out, name);
        out += ',';
        out += Rounded(value, kValueDigits);
        out += ',';
        out += series;
        out += ',';
        out += tolerance;
        out += ',';
        out += std::to_string(row.quantity);
        out += ',';
        AppendSites(out, row.sites, row.numbers);
        out += "\r\n";
    }
    return out;
}

}  // namespace velmarq::designer
