// A drawer of parts read from a stock file, and the faults of such files.
#include "designer/entries/stock_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

// Parses text as if it were a file called name; the name matters only for the messages of faults.
std::vector<double> Read(const std::string& text, const std::string& name = "drawer.txt") {
    std::istringstream in(text);
    return ReadStock(in, name);
}

// Gives the message of the StockError, or "no fault" when the text is read, which matches none of
// the expected messages. Exceptions of other types pass through and fail the test.
std::string Fault(const std::string& text, const std::string& name = "drawer.txt") {
    try {
        Read(text, name);
    } catch (const StockError& error) {
        return error.what();
    }
    return "no fault";
}

// The values come back sorted whatever their order in the file, and 3k4 and 3400 give a single
// 3400. The text also mixes a byte order mark, both kinds of line end, blank lines, and comments
// with and without a blank before the #.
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

// The name ends up in the name of the test, where GoogleTest takes only letters, digits and
// underscores and no duplicates.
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
                "drawer.txt:2001: more than 2000 different values; a stock file lists the "
                "values of a drawer of parts"},
        // a part below a milliohm: two of them in parallel once underflowed to 0 ohms, and the
        // search for R3 around it never ended
        BadFile{"BelowAMilliohm", "1k\n1e-170\n",
                "drawer.txt:2: 1e-170: less than 1e-3 ohms, the least a part can have" + kGive},
        BadFile{"JustBelowAMilliohm", "9.99e-4\n",
                "drawer.txt:1: 9.99e-4: less than 1e-3 ohms, the least a part can have" + kGive},
        BadFile{"LineJustTooLong", "1k\n#" + std::string(200, 'x') + "\n",
                "drawer.txt:2: a line longer than 200 bytes; give one value a line"},
        BadFile{"TooManyLines", std::string(100001, '\n'),
                "drawer.txt:100001: more than 100000 lines; a stock file lists the values of a "
                "drawer of parts"}),
    [](const auto& param) { return std::string(param.param.name); });

// Lines end as a site list's do: LF, CR LF or a CR alone (an old Macintosh's file).
TEST(Stock, ReadsLinesEndedByACarriageReturnAlone) {
    EXPECT_EQ(Read("1k\r2k2\r\r# a comment\r3k3"), (std::vector<double>{1000, 2200, 3300}));
    EXPECT_EQ(Read("1k\r\n2k2\n3k3\r"), (std::vector<double>{1000, 2200, 3300}));
    EXPECT_EQ(Fault("1k\r2k2\r12x\r"),
              "drawer.txt:3: 12x: 'x' is no multiplier; write R, k or M" + kGive);
}

// The limits hold just inside: a line of 200 bytes after the byte-order mark, a value given
// on more lines than the most values, since the most counts different values.
TEST(Stock, TakesWhatIsJustInsideItsLimits) {
    EXPECT_EQ(Read("\xef\xbb\xbf"
                   "1k #" +
                   std::string(196, 'x') + "\n2k2"),
              (std::vector<double>{1000, 2200}));
    std::string same;
    for (std::size_t i = 0; i <= kMostStockValues; ++i) same += "1k\n";
    EXPECT_EQ(Read(same), (std::vector<double>{1000}));
}

// Beyond a limit the file is refused at the line that goes beyond it, having read little more
// than the limit, however much more there is: /dev/zero once kept the program reading for
// ever, and a 2 GB file without a line end for 11 s.
TEST(Stock, LimitsAreRefusedAtOnceWithTheLine) {
    const struct {
        const char* name;
        std::string text;
        std::string repeated;
        std::string says;
        std::size_t mostRead;
    } cases[] = {
        {"zeros, as from /dev/zero", "", std::string(1, '\0'),
         "drawer.txt:1: a line longer than 200 bytes; give one value a line", 220},
        {"one endless line after a value", "1k\n", "7",
         "drawer.txt:2: a line longer than 200 bytes; give one value a line", 220},
        {"endless blank lines", "", "\r",
         "drawer.txt:100001: more than 100000 lines; a stock file lists the values of a drawer "
         "of parts",
         100'010},
    };
    for (const auto& c : cases) {
        // An endless stream whose read fails far beyond the limit: a reader that goes on past
        // it ends with another message instead of never.
        testing::FaultyBuffer buffer(c.text, 10 * c.mostRead, testing::ReadFailure(EIO),
                                     c.repeated);
        std::istream in(&buffer);
        try {
            ReadStock(in, "drawer.txt");
            ADD_FAILURE() << c.name << ": read";
        } catch (const StockError& error) {
            EXPECT_EQ(error.what(), c.says) << c.name;
        }
        EXPECT_LT(buffer.handedOut(), c.mostRead) << c.name;
    }
}

// A read that fails is no end of the file: the line it reached is named with the system's
// reason, and nothing of the part read is taken for a value.
TEST(Stock, AFailedReadIsRefusedWithTheLineReached) {
    // "1k", "2k2", then "3" of line 3 before the disk fails.
    testing::FaultyBuffer buffer("1k\n2k2\n33k\n", 8, testing::ReadFailure(EIO));
    std::istream in(&buffer);
    try {
        ReadStock(in, "drawer.txt");
        ADD_FAILURE() << "read";
    } catch (const StockError& error) {
        EXPECT_STREQ(error.what(),
                     "drawer.txt:3: the file could not be read further: Input/output error");
    }
}

// A line break in the file name is escaped too, which keeps the message on one line.
TEST(Stock, ShowsAFileNameEscaped) {
    EXPECT_EQ(Fault("x\n", "bad\nname"),
              "bad\\u000Aname:1: x: 'x' is no multiplier; write R, k or M" + kGive);
}

// The limit itself is still allowed. The values must differ here, as repeats are returned once and
// would make the size smaller.
TEST(Stock, AllowsAsManyValuesAsItSays) {
    std::string text;
    for (std::size_t i = 1; i <= kMostStockValues; ++i) text += std::to_string(i) + "\n";
    EXPECT_EQ(Read(text).size(), kMostStockValues);
}

}  // namespace
}  // namespace velmarq::designer
