// The text section of --share-values: each site's row reads as columns whatever its name, a
// name whose escapes make it wider than its column included.
#include "designer/outputs/shared_values_output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/shown_text.h"

namespace velmarq::designer {
namespace {

SharedWay Way(const std::vector<double>& parts, Connection connection, double lo, double hi) {
    SharedWay way;
    way.r3.partsOhms.assign(parts.begin(), parts.end());
    way.r3.connection = connection;
    way.loErrorMillivolts = lo;
    way.hiErrorMillivolts = hi;
    return way;
}

TEST(SharedValuesText, KeepsASpaceAfterANameOrAnR3AsWideAsItsColumn) {
    SharedValues shared;
    shared.values = {768, 787, 806};
    shared.exact = true;
    shared.lowerBound = 3;
    shared.leastErrorProven = true;
    shared.limitText = "1 hPa";
    const std::string names[] = {
        "Plain",
        std::string("ctl\x1b[31mred\x07") + "bel",  // 13 characters, 23 shown
        "exactly twenty-four char",                 // as wide as the shown name may be
        std::string("\x1b\x1b\x1b\x1b\x1b"),        // five escapes: 30 characters shown
    };
    std::uint64_t line = 2;
    for (const std::string& name : names) {
        SharedSite site;
        site.line = line++;
        site.site = name;
        site.hectopascalsPerMillivolt = 0.02;
        site.assigned = Way({787}, Connection::Series, 1.5, -2.5);
        // three parts joined, 1.05k+1.05k+19.6k: wider than its column of 16
        site.ownBest = Way({1050, 1050, 19600}, Connection::Series, 0.5, 0.25);
        shared.sites.push_back(site);
    }
    const std::string text = SharedValuesText(shared);
    for (const std::string& name : names) {
        const std::string shown = ShownText(name, 24);
        const std::size_t at = text.find("  " + shown);
        ASSERT_NE(at, std::string::npos) << shown;
        std::istringstream row(text.substr(at + 2 + shown.size(), text.find('\r', at) - at));
        std::string r3, mv, hpa, ownBest, ownMv, givenUp;
        // after the name, six fields separated by spaces: none run together
        ASSERT_EQ(text[at + 2 + shown.size()], ' ') << shown;
        row >> r3 >> mv >> hpa >> ownBest >> ownMv >> givenUp;
        EXPECT_EQ(r3, "787") << shown;
        EXPECT_EQ(mv, "2.500") << shown;
        EXPECT_EQ(hpa, "0.050") << shown;
        EXPECT_EQ(ownMv, "0.500") << shown;
        EXPECT_EQ(givenUp, "2.000") << shown;
        EXPECT_NE(ownBest.find("19.6k"), std::string::npos) << shown;
    }
}

}  // namespace
}  // namespace velmarq::designer
