#pragma once

#include <optional>
#include <string>

#include "core/edition_list.h"

namespace velmarq {

// The editions of the program, one enumerator E<N> for each number N of the edition list
// (VELMARQ_EDITIONS in the top-level CMakeLists.txt); each program is built for exactly one.
enum class Edition {
#define VELMARQ_EDITION_ENUMERATOR(number) E##number = (number),
    VELMARQ_FOR_EACH_EDITION(VELMARQ_EDITION_ENUMERATOR)
#undef VELMARQ_EDITION_ENUMERATOR
};

// Every edition, in the order of the list.
inline constexpr Edition kEditions[] = {
#define VELMARQ_EDITION_ITEM(number) Edition::E##number,
    VELMARQ_FOR_EACH_EDITION(VELMARQ_EDITION_ITEM)
#undef VELMARQ_EDITION_ITEM
};

constexpr int EditionNumber(Edition edition) { return static_cast<int>(edition); }

// The edition numbered `number`, or nothing when the list has no such edition.
constexpr std::optional<Edition> EditionFromNumber(int number) {
    for (const Edition edition : kEditions) {
        if (EditionNumber(edition) == number) return edition;
    }
    return std::nullopt;
}

// The program's name, "Velmarq20": its executable, its application name and its window class.
inline std::string ProgramName(Edition edition) {
    return VELMARQ_PROGRAM_PREFIX + std::to_string(EditionNumber(edition));
}

// The desktop id, "com.velmarq.Velmarq20": the name of its desktop entry and metainfo files.
inline std::string DesktopId(Edition edition) {
    return VELMARQ_APP_ID_PREFIX + ProgramName(edition);
}

}  // namespace velmarq
