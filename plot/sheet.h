#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plot/figure.h"

// What a page of the design sheet shows, in standard types only: the designer fills it in,
// sheet_writer.h draws it. Texts are UTF-8 and stay text in the document (searchable, copyable).
namespace velmarq::plot {

enum class Align { Left, Right };

// A table: a header row and rows of cells, one per column, each cell wrapped to its column.
struct SheetTable {
    std::vector<std::string> columns;  // the header row; none when empty
    std::vector<Align> align{};        // per column; a column without one is left-aligned
    std::vector<std::vector<std::string>> rows{};
};

// One section of a page: its heading, then its lines of text, then its table, any of them
// empty.
struct SheetSection {
    std::string heading;
    std::vector<std::string> lines{};  // each wrapped to the width
    bool numbered = false;             // the lines are steps, shown "1.", "2.", ...
    SheetTable table{};
    std::vector<std::string> notes{};  // lines under the table
};

// A piece of what follows a design's first page, on pages of its own: a section across the page,
// then a figure across it. A table too long for the room left runs on over the next page, under
// its heading marked "(continued)" and its header row again; a figure takes the height of its
// picture on its own, or less where a page has less room but enough to read it in.
struct SheetItem {
    SheetSection section{};          // nothing drawn when it is empty
    std::optional<Figure> figure{};  // its own title is not drawn either: say it in the section
    bool newPage = false;            // begins a page of its own
};

struct SheetPage {
    std::string title;     // e.g. the site and the edition
    std::string subtitle;  // e.g. where the design comes from
    // Under the title in two columns side by side, then across the whole page.
    std::vector<SheetSection> left{}, right{}, across{};
    // In the room left above the footer; its own title is not drawn (the page's says it). With
    // less room than it can be read in, it goes on the pages that follow, under its title: after
    // the further items without a figure, before the first with one.
    std::optional<Figure> figure{};
    std::string footer{};  // on every page of the design
    // What follows on further pages of the same design, each headed by the title and
    // "(continued)". A design of more than one page says on each "Page 2 of 3 for <board>."
    // (the subtitle's last sentence), `board` being e.g. the site's name.
    std::vector<SheetItem> further{};
    std::string board{};
};

}  // namespace velmarq::plot
