#include "report/report_text.h"

namespace velmarq {

std::string BuildReportText(std::string_view header, const EntryTexts& entries,
                            std::string_view resultsBox) {
    struct Line {
        std::string_view label;
        const std::string& entry;
    };
    const Line lines[] = {
        {"Elev = ", entries.Elevation}, {"LoBaro = ", entries.LoBaro},
        {"HiBaro = ", entries.HiBaro},  {"LoVolts = ", entries.LoVolt},
        {"HiVolts = ", entries.HiVolt},
    };
    std::string text(header);
    for (const Line& line : lines) {
        text += line.label;
        text += line.entry;
        text += "\r\n";
    }
    text += "\r\n";
    text += resultsBox;
    return text;
}

}  // namespace velmarq
