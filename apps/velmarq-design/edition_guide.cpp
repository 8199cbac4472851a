#include "apps/velmarq-design/edition_guide.h"

#include <charconv>
#include <cstdlib>

#include "core/board.h"
#include "core/edition_models.h"
#include "designer/entries/ohms_text.h"
#include "designer/record/design_record.h"

namespace velmarq::design_cli {

namespace {

// A part's nominal value as engineers write it, "2.7k", to the six digits a parts list gives:
// a chain summed from its parts in kilohm is 9.399999999999998k, and is sold as 9.4k.
std::string Ohms(const BoardDescription& board, PartRole role) {
    for (const BoardPart& part : board.parts) {
        if (part.role != role) continue;
        char digits[32];
        const auto written = std::to_chars(digits, digits + sizeof digits - 1, part.nominal * 1000,
                                           std::chars_format::general, 6);
        *written.ptr = '\0';
        return designer::OhmsWritten(std::strtod(digits, nullptr));
    }
    return "?";
}

}  // namespace

EditionBoard EditionBoardOf(Edition edition) {
    // Edition 30 keeps its parts in the record that Initialize fills, so the board is that of a
    // design: the window's initial entries, whose parts are every design's.
    const CircuitModel& model = ModelOf(edition);
    designer::DesignRecord record;
    record.typed = InitialEntryTexts();
    designer::RunDesign(record, model, {}, false);
    const BoardDescription board = model.DescribeBoard(record.state);
    return {"stage 1 " + Ohms(board, PartRole::Stage1Feedback) + " over " +
                Ohms(board, PartRole::Stage1Base) + ", stage-2 legs " +
                Ohms(board, PartRole::Stage2LegA) + " and " + Ohms(board, PartRole::Stage2LegB) +
                ", a " + Ohms(board, PartRole::Chain) + " chain",
            "designed and trimmed at the " + std::string(DesignEndName(model.designEnd())) +
                " end of the span"};
}

std::string EditionGuide(const std::string& indent) {
    std::string guide;
    std::string compare;
    for (const Edition edition : kEditions) {
        const std::string option = "--edition " + std::to_string(EditionNumber(edition));
        const EditionBoard board = EditionBoardOf(edition);
        guide += indent;
        guide += option + ": " + board.parts + ",\n";
        guide += indent;
        guide.append(option.size() + 2, ' ');
        guide += board.designEnd + ".\n";
        if (!compare.empty()) compare += " and ";
        compare += option + " --list-parts";
    }
    return guide + indent +
           "Choose the edition whose board you build; compare the boards' parts\n" + indent +
           "with " + compare + ".\n";
}

}  // namespace velmarq::design_cli
