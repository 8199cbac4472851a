// libFuzzer target: the whole text path of a Calculate and a report, on any input.
//
// Input: up to seven fields separated by '\n': the edition, the five entry texts and, last, the
// report header, which keeps the rest of the input, line breaks included. The edition field
// picks the edition of that number ("30"); any other text picks one by its first byte, so that
// every input runs some edition and the seeds keep theirs however long the list grows.
//
// A crash is: any exception but DesignFault escaping, a fault, pass shown or record after it
// that differs between the throwing Calculate and CalculateOrFault, any sanitizer report, a results
// text that is not ten lines, a report with a CR, LF or NUL other than in its CR LF line breaks, or
// one that does not start with the header's own encoding (when the header is free of those).
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/design_iteration.h"
#include "core/edition_models.h"
#include "core/fault.h"
#include "core/results_text.h"
#include "report/report_text.h"
#include "report/windows1252.h"
#include "tests/common/record_fields.h"

namespace {

using namespace velmarq;

std::string_view NextField(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
}

Edition PickEdition(std::string_view field) {
    int number = 0;
    const char* end = field.data() + field.size();
    if (const auto parsed = std::from_chars(field.data(), end, number);
        parsed.ec == std::errc{} && parsed.ptr == end) {
        if (const std::optional<Edition> edition = EditionFromNumber(number)) return *edition;
    }
    const std::size_t index = field.empty() ? 0 : static_cast<unsigned char>(field.front());
    return kEditions[index % std::size(kEditions)];
}

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckTenLines(const std::string& text) {
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            Require(i + 1 < text.size() && text[i + 1] == '\n');
            ++breaks;
            ++i;
        } else {
            Require(text[i] != '\n');
        }
    }
    Require(breaks == 9);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const Edition edition = PickEdition(NextField(rest));
    EntryTexts entries;
    for (const EntryField& field : kEntryFields) entries.*field.text = std::string(NextField(rest));
    const std::string_view header = rest;

    const CircuitModel& model = ModelOf(edition);

    std::string shown;
    DesignState state;
    for (int calculation = 0; calculation < 2; ++calculation) {  // the second one resumes
        try {
            Calculate(state, entries, model, [&](const DesignState& pass) {
                shown = BuildResultsText(pass);
                CheckTenLines(shown);
            });
            Require(state.IsInitialized && state.PassCount >= 1 && state.PassCount <= 100);
        } catch (const DesignFault& fault) {
            Require(!state.IsInitialized);
            Require(!fault.where().empty());
        }
    }

    // The designer's way, faults returned: the same fault, passes and record as the throwing way.
    // The results text's own faults are thrown both ways.
    DesignState thrown;
    DesignState returned;
    std::string shownThrowing;
    std::string shownReturning;
    std::optional<DesignFault> throwing;
    std::optional<DesignFault> returning;
    try {
        Calculate(thrown, entries, model,
                  [&](const DesignState& pass) { shownThrowing += BuildResultsText(pass); });
    } catch (const DesignFault& fault) {
        throwing = fault;
    }
    try {
        returning = CalculateOrFault(returned, entries, model, [&](const DesignState& pass) {
            shownReturning += BuildResultsText(pass);
        });
    } catch (const DesignFault& fault) {
        returning = fault;
    }
    Require(returning.has_value() == throwing.has_value());
    if (returning) {
        Require(returning->kind() == throwing->kind() && returning->where() == throwing->where() &&
                std::string_view(returning->what()) == throwing->what());
    }
    Require(shownReturning == shownThrowing);
    Require(!testing::FirstDifference(returned, thrown));

    const std::string report = EncodeWindows1252(BuildReportText(header, entries, shown) + "\r\n");
    // Its only CR and LF are CR LF line breaks, and it holds no NUL.
    for (std::size_t i = 0; i < report.size(); ++i) {
        Require(report[i] != '\0');
        if (report[i] == '\r') Require(i + 1 < report.size() && report[i + 1] == '\n');
        if (report[i] == '\n') Require(i > 0 && report[i - 1] == '\r');
    }
    if (header.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos) {
        const std::string encodedHeader = EncodeWindows1252(header);
        Require(report.compare(0, encodedHeader.size(), encodedHeader) == 0);
    }
    return 0;
}
