#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/entry_texts.h"
#include "designer/entries/site_list.h"

namespace velmarq::designer {

// Which of a site list's rows give an entry with a unit and which without, entry by entry: a list
// whose elevations say "m" but for one plain "350" has that one read as 350 ft, and is told so.
// The rows are added as they are read, in order, one thread.
class UnitTally {
  public:
    void Add(const SiteRow& row);
    // One warning for each entry that some rows give with a unit and others without, naming the
    // first of those without; none when every row agrees.
    std::vector<std::string> Warnings() const;

    // The most lines a warning names.
    static constexpr std::size_t kShownLines = 3;

  private:
    struct Entry {
        std::uint64_t withUnit = 0;
        std::uint64_t without = 0;
        std::vector<std::uint64_t> lines;  // the first kShownLines of those without
        std::string firstText;             // the first of them, as typed
    };
    std::array<Entry, std::size(kEntryFields)> entries_{};
};

}  // namespace velmarq::designer
