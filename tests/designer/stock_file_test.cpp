// A drawer of parts read from a stock file, and the faults of such files.
#include "designer/entries/stock_file.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velmarq::designer {
namespace {

std::vector<double> Read(const std::string& text, const std::string& name = "drawer.txt") {
    std::istringstream in(text);
    return ReadStock(in, name);
}

std::string Fault(const std::string& text, const std::string& name = "drawer.txt") {
    try {
        Read(text, name);
    } catch (const StockError& error) {
        return error.what();
    }
    return "no fault";
}

TEST(Stock, ReadsOneValueALineInEveryNotationAscendingAndOnce) {
    const std::string text =
        "\xef\xbb\xbf# the drawer under the bench\r\n"
        "3k4\r\n"
        "\r\n"
        "  4R7   # two left\n"
        "1M\n"
        "3400\n"
        "\t\n"
        "1.82k#no blank before the comment\n"
        "   # a comment alone\n"
        "10M";  // no line end at the end of the file
    EXPECT_EQ(Read(text), (std::vector<double>{4.7, 1820, 3400, 1e6, 1e7}));
}

struct BadFile {
    const char* name;
    std::string text;
    std::string message;
};

void PrintTo(const BadFile& bad, std::ostream* os) { *os << bad.name; }

class StockFaults : public ::testing::TestWithParam<BadFile> {};

TEST_P(StockFaults, NameTheFileTheLineAndWhatIsWrong) {
    EXPECT_EQ(Fault(GetParam().text), GetParam().message);
}

const std::string kGive = "; give one value in ohms a line, such as 3400, 3k4 or 4R7";

INSTANTIATE_TEST_SUITE_P(
    Files, StockFaults,
    ::testing::Values(
        BadFile{"NotAValue", "3400\n# fine\n12x\n",
                "drawer.txt:3: 12x: 'x' is no multiplier; write R, k or M" + kGive},
        BadFile{"TwoOnALine", "1k 2k\n",
                "drawer.txt:1: 1k 2k: a blank inside the number; write 4.7k" + kGive},
        BadFile{"Milliohms", "\n\n1m\n",
                "drawer.txt:3: 1m: m would be milliohms; write M for megohms (1M)" + kGive},
        BadFile{"Zero", "0\n", "drawer.txt:1: 0: a resistance must be more than 0 ohms" + kGive},
        BadFile{"EscapedText",
                "1k\n\x1b[2J\xe2\x80\xae"
                "4k7\n",
                "drawer.txt:2: \\u001B[2J\\u202E4k7: not a resistance" + kGive},
        BadFile{"Empty", "", "drawer.txt: no values; give one value in ohms a line, such as 3400"},
        BadFile{"OnlyComments", "# nothing yet\n\n",
                "drawer.txt: no values; give one value in ohms a line, such as 3400"},
        BadFile{"EndlessLine", "1k\n" + std::string(100000, '1') + "\n",
                "drawer.txt:2: a line longer than 200 bytes; give one value a line"},
        BadFile{"TooManyValues",
                [] {
                    std::string text;
                    for (int i = 1; i <= 2001; ++i) text += std::to_string(i) + "\n";
                    return text;
                }(),
                "drawer.txt:2001: more than 2000 values; a stock file lists the values of a "
                "drawer of parts"},
        BadFile{"TooManyLines", std::string(100001, '\n'),
                "drawer.txt:100001: more than 100000 lines; a stock file lists the values of a "
                "drawer of parts"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Stock, ShowsAFileNameEscaped) {
    EXPECT_EQ(Fault("x\n", "bad\nname"),
              "bad\\u000Aname:1: x: 'x' is no multiplier; write R, k or M" + kGive);
}

TEST(Stock, AllowsAsManyValuesAsItSays) {
    std::string text;
    for (std::size_t i = 1; i <= kMostStockValues; ++i) text += std::to_string(i) + "\n";
    EXPECT_EQ(Read(text).size(), kMostStockValues);
}

}  // namespace
}  // namespace velmarq::designer
