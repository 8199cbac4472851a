// libFuzzer target: the whole text path of a Calculate and a report, on any input.
//
// Input: the edition ('3' as the first byte picks 30, anything else 20), then up to six fields
// separated by '\n': the five entry texts and, last, the report header, which keeps the rest of
// the input, line breaks included.
//
// A crash is: any exception but DesignFault escaping, any sanitizer report, a results text that
// is not ten lines, a report that does not start with the header's own encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "design_iteration.h"
#include "edition20_model.h"
#include "edition30_model.h"
#include "fault.h"
#include "report_text.h"
#include "results_text.h"
#include "windows1252.h"

namespace {

using namespace velmarq;

std::string_view NextField(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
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
    const bool wantsEdition30 = !rest.empty() && rest.front() == '3';
    NextField(rest);  // the edition line
    EntryTexts entries;
    for (std::string* entry :
         {&entries.Elevation, &entries.LoBaro, &entries.HiBaro, &entries.LoVolt, &entries.HiVolt}) {
        *entry = std::string(NextField(rest));
    }
    const std::string_view header = rest;

    static const Edition20Model edition20;
    static const Edition30Model edition30;
    const CircuitModel& model = wantsEdition30 ? static_cast<const CircuitModel&>(edition30)
                                               : static_cast<const CircuitModel&>(edition20);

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

    const std::string report = EncodeWindows1252(BuildReportText(header, entries, shown) + "\r\n");
    const std::string encodedHeader = EncodeWindows1252(header);
    Require(report.compare(0, encodedHeader.size(), encodedHeader) == 0);
    return 0;
}
