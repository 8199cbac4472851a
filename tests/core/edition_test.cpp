#include "core/edition.h"

#include <gtest/gtest.h>

#include <iterator>

#include "core/edition_models.h"
#include "tests/core/test_support.h"

namespace velmarq {
namespace {

TEST(Edition, NamesAProgramAndItsDesktopIdAfterItsNumber) {
    EXPECT_EQ(ProgramName(Edition::E20), "Velmarq20");
    EXPECT_EQ(ProgramName(Edition::E30), "Velmarq30");
    EXPECT_EQ(DesktopId(Edition::E30), "com.velmarq.Velmarq30");
}

TEST(Edition, KnowsOnlyTheNumbersOfTheList) {
    EXPECT_EQ(EditionFromNumber(20), Edition::E20);
    EXPECT_EQ(EditionFromNumber(30), Edition::E30);
    // Numbers beside the list's, and one past its last: no edition may be made up.
    const int pastTheLast = EditionNumber(kEditions[std::size(kEditions) - 1]) + 1;
    for (const int unknown : {0, 2, 25, -20, pastTheLast}) {
        EXPECT_FALSE(EditionFromNumber(unknown).has_value()) << unknown;
    }
}

// The registry must hand out each edition's own model, never a neighbour's.
TEST(EditionModels, EveryEditionOfTheListHasItsOwnModel) {
    for (const Edition edition : kEditions) {
        EXPECT_EQ(ModelOf(edition).edition(), edition) << EditionNumber(edition);
    }
}

}  // namespace
}  // namespace velmarq
