#include "designer/outputs/list_parts.h"

#include "designer/outputs/json_text.h"
#include "designer/outputs/tolerance_json.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/tolerance_text.h"

namespace velmarq::designer {

namespace {

std::string Json(const TolerancedBoard& board) {
    JsonText json(2);
    WritePartsJson(json, board);
    return std::string(json.Text()) + '\n';
}

std::string Csv(const TolerancedBoard& board) {
    std::string out = "Part,Nominal,Unit,Tolerance,ToleranceUnit\r\n";
    for (const ToleratedPart& part : board.parts) {
        out += part.name + ',' + Shortest(part.nominal) + ',' + std::string(part.Unit()) + ',' +
               Shortest(part.ToleranceInUnits()) + ',' + std::string(part.ToleranceUnit()) + "\r\n";
    }
    return out;
}

}  // namespace

std::string PartsListOutput(OutputFormat format, const TolerancedBoard& board,
                            const BoardDescription& description, Edition edition) {
    switch (format) {
        case OutputFormat::Text:
            return PartsListText(board, description, edition);
        case OutputFormat::Json:
            return Json(board);
        case OutputFormat::Csv:
            return Csv(board);
    }
    return {};
}

}  // namespace velmarq::designer
