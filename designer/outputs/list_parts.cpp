/*
 * Renders a board's toleranced parts and its bench as one string, in the format the caller names.
 * PartsListOutput picks the form, and each helper builds its whole result in memory from its
 * arguments, with no state kept between calls. Only the text table also uses the board's
 * description and the edition.
 */
#include "designer/outputs/list_parts.h"

#include "designer/outputs/json_text.h"
#include "designer/outputs/tolerance_json.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/tolerance_text.h"

namespace velmarq::designer {

namespace {

std::string Json(const TolerancedBoard& board, const Bench& bench) {
    JsonText json(2);
    WritePartsJson(json, board, bench);
    return std::string(json.Text()) + '\n';
}

// The same objects, one a line.
std::string JsonLines(const TolerancedBoard& board, const Bench& bench) {
    std::string out;
    JsonText json(-1);
    // The callback runs as each object is finished; clearing the writer once its text is copied
    // keeps that object off the lines that follow.
    WritePartObjects(json, board, bench, [&] {
        out += json.Text();
        out += '\n';
        json.Clear();
    });
    return out;
}

std::string Csv(const TolerancedBoard& board, const Bench& bench) {
    std::string out =
        "Part,Nominal,Unit,Tolerance,ToleranceUnit,Tempco,TempcoUnit,Drift,DriftUnit\r\n";
    for (const ToleratedPart& part : board.parts) {
        out += part.name + ',' + Shortest(part.nominal) + ',' + std::string(part.Unit()) + ',' +
               Shortest(part.ToleranceInUnits()) + ',' + std::string(part.ToleranceUnit()) + ',' +
               Shortest(part.TempcoInUnits()) + ',' + std::string(part.TempcoUnit()) + ',' +
               Shortest(part.DriftInUnits()) + ',' + std::string(part.DriftUnit()) + "\r\n";
    }
    // The bench does not move in service: its coefficients are empty.
    for (const BenchItem& item : BenchItems(bench)) {
        // The bound stands as the tolerance, in the item's own unit. The four closing commas leave
        // Tempco to DriftUnit empty, so the row keeps the header's nine fields.
        out += std::string(item.name) + ",0," + std::string(item.unit) + ',' +
               Shortest(item.bound) + ',' + std::string(item.unit) + ",,,,\r\n";
    }
    return out;
}

}  // namespace

std::string PartsListOutput(OutputFormat format, const TolerancedBoard& board, const Bench& bench,
                            const BoardDescription& description, Edition edition) {
    switch (format) {
        case OutputFormat::Text:
            return PartsListText(board, description, bench, edition);
        case OutputFormat::Json:
            return Json(board, bench);
        case OutputFormat::JsonLines:
            return JsonLines(board, bench);
        case OutputFormat::Csv:
            return Csv(board, bench);
    }
    // Reached only by a value that is none of the four formats: the result is then empty.
    return {};
}

}  // namespace velmarq::designer
