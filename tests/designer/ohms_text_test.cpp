// Ohms as users type them, alone and joined into an R3 of several parts.
#include "designer/entries/ohms_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

#include "designer/parts/combination_text.h"

namespace velmarq::designer {
namespace {

// Pins down how typed resistances are read and written, for one value and for up to three joined
// by + and //. Tables of texts give either the exact value or parts expected, or the exact message
// of a refusal, and each row runs as a test of its own. Two further tests write values out and
// read them back, which ties each writer to its reader: a change to one must keep the other in
// step. The random tests start from fixed seeds, so a failure comes back on the next run.
struct Typed {
    const char* text;
    double ohms;  // the decimal value, correctly rounded
};

// GoogleTest finds this by the type's namespace, so it must stay beside Typed. The quotes make
// outer blanks visible in a failure, as in " 4k7\t".
void PrintTo(const Typed& typed, std::ostream* os) { *os << '"' << typed.text << '"'; }

class ReadsOhms : public ::testing::TestWithParam<Typed> {};

TEST_P(ReadsOhms, AsTheEngineerMeantThem) {
    const OhmsReading reading = ReadOhms(GetParam().text);
    // Stops here when nothing was read, since the next line dereferences the optional.
    ASSERT_TRUE(reading.ohms) << reading.problem;
    // Equal to the last bit, with no tolerance: a reader that rounds twice fails here.
    EXPECT_EQ(*reading.ohms, GetParam().ohms);
}

// A letter may stand for the decimal point, so 3k48 is 3.48 * 1000 = 3480 and R47 is 0.47. K and r
// pass in either case, but M only as a capital, since 1m is refused below. The ohm sign is taken
// both as the Greek capital omega and as its own Unicode character. 1000M is exactly the upper
// limit of 1e9 and still passes.
INSTANTIATE_TEST_SUITE_P(
    Notations, ReadsOhms,
    ::testing::Values(Typed{"3400", 3400}, Typed{"3.4k", 3400}, Typed{"3k4", 3400},
                      Typed{"1M", 1e6}, Typed{"4R7", 4.7}, Typed{"1.82k", 1820},
                      Typed{"3k48", 3480}, Typed{"10M", 1e7}, Typed{"3.3K", 3300},
                      Typed{"2K2", 2200}, Typed{"4r7", 4.7}, Typed{"R47", 0.47},
                      Typed{"1M5", 1.5e6}, Typed{"470R", 470}, Typed{".5k", 500},
                      Typed{"3.4e3", 3400}, Typed{"1E-1", 0.1}, Typed{"+3400", 3400},
                      Typed{" 4k7\t", 4700}, Typed{"4.7kohm", 4700}, Typed{"100 Ohms", 100},
                      Typed{"4k7\u03a9", 4700}, Typed{"2M2 \u2126", 2.2e6}, Typed{"1000M", 1e9},
                      // a milliohm, the least a part can have
                      Typed{"1e-3", 1e-3}, Typed{"R001", 1e-3}, Typed{"0.001", 1e-3},
                      // rounded once: 1.005 * 1000 would be 1004.9999999999999
                      Typed{"1.005k", 1005}, Typed{"1k005", 1005}, Typed{"0.000001M", 1}));

TEST(OhmsWritten, IsAsOnAPartsListAndReadsBackToTheSameValue) {
    // The multiplier changes at 1000: 999.5 stays bare and 1000 becomes 1k. M is the largest one
    // written, so 1e9 is 1000M; a G would not read back.
    const std::pair<double, const char*> cases[] = {
        {4.7, "4.7"},      {20.5, "20.5"},  {0.47, "0.47"},           {999.5, "999.5"},
        {1000, "1k"},      {6040, "6.04k"}, {3401.7, "3.4017k"},      {200e3, "200k"},
        {4.42e6, "4.42M"}, {1e7, "10M"},    {12345678, "12.345678M"}, {1e9, "1000M"}};
    for (const auto& [ohms, written] : cases) EXPECT_EQ(OhmsWritten(ohms), written);
    std::mt19937 random(3);
    // The exponent is drawn, not the ohms, so each decade from 0.1 to 1e9 gets an equal share;
    // drawn directly, about nine in ten values would lie above 1e8. The range stays inside the
    // limits the reader accepts.
    std::uniform_real_distribution<double> decades(-1, 9);
    for (int i = 0; i < 10000; ++i) {
        const double ohms = std::pow(10, decades(random));
        const OhmsReading back = ReadOhms(OhmsWritten(ohms));
        ASSERT_TRUE(back.ohms) << OhmsWritten(ohms) << ": " << back.problem;
        // Exact equality requires the writer to give enough digits to identify the double, even
        // after scaling to k or M.
        EXPECT_EQ(*back.ohms, ohms) << OhmsWritten(ohms);
    }
}

// Shared by the refusals of single values and of combinations. The problem is compared in full, so
// rewording a message means changing its row.
struct Wrong {
    const char* text;
    const char* problem;
};

void PrintTo(const Wrong& wrong, std::ostream* os) { *os << '"' << wrong.text << '"'; }

class RejectsOhms : public ::testing::TestWithParam<Wrong> {};

TEST_P(RejectsOhms, SayingWhy) {
    const OhmsReading reading = ReadOhms(GetParam().text);
    // The streamed value is evaluated only when the expectation fails, which is when the optional
    // holds one.
    EXPECT_FALSE(reading.ohms) << *reading.ohms;
    EXPECT_EQ(reading.problem, GetParam().problem);
}

// A written zero and a value too small for a double get different messages: 0e-999 is zero, while
// 1e-400 is merely less than a milliohm, although both would convert to 0. The words inf and nan,
// which the standard number parsers accept, must fail at their first letter.
INSTANTIATE_TEST_SUITE_P(
    Faults, RejectsOhms,
    ::testing::Values(
        Wrong{"", "no value in ohms"}, Wrong{"  ", "no value in ohms"},
        Wrong{"ohm", "no value in ohms"}, Wrong{"k", "no digits"}, Wrong{".", "no digits"},
        Wrong{"-3400", "a resistance is positive"},
        Wrong{"0", "a resistance must be more than 0 ohms"},
        Wrong{"0k0", "a resistance must be more than 0 ohms"},
        Wrong{"0e-999", "a resistance must be more than 0 ohms"},
        // below a milliohm: beyond the doubles, far below, and just below
        Wrong{"1e-400", "less than 1e-3 ohms, the least a part can have"},
        Wrong{"1e-170", "less than 1e-3 ohms, the least a part can have"},
        Wrong{"0.000999", "less than 1e-3 ohms, the least a part can have"},
        Wrong{"0R000999", "less than 1e-3 ohms, the least a part can have"},
        Wrong{"1001M", "more than 1e9 ohms, the most a part can have"},
        Wrong{"1e400", "more than 1e9 ohms, the most a part can have"},
        Wrong{"1m", "m would be milliohms; write M for megohms (1M)"},
        Wrong{"3,4k", "write the decimal point as '.' (3.4k) or as the letter (3k4)"},
        Wrong{"3.4k7", "a decimal point and a letter for it both; write 3.4k or 3k4"},
        Wrong{"1e3k", "an exponent and a multiplier letter both; write 3.4e3 or 3.4k"},
        Wrong{"3k4k", "more than one multiplier letter"},
        Wrong{"3kk", "more than one multiplier letter"},
        Wrong{"1.2.3", "more than one decimal point"},
        Wrong{"4.7 k", "a blank inside the number; write 4.7k"},
        Wrong{"3400x", "'x' is no multiplier; write R, k or M"},
        Wrong{"2G", "'G' is no multiplier; write R, k or M"},
        Wrong{"1e", "the exponent has no digits"},
        Wrong{"inf", "'i' is no multiplier; write R, k or M"},
        Wrong{"nan", "'n' is no multiplier; write R, k or M"},
        Wrong{"3-4", "a sign belongs before the number, and a resistance is positive"},
        Wrong{"3\xe2\x80\xae", "not a resistance"},
        Wrong{"11111111111111111111111111111111111111111111111111"
              "11111111111111111111111111111111111111111111111111"
              "1",
              "too long for a resistance"}));

struct Joint {
    const char* text;
    R3Combination combination;
};

void PrintTo(const Joint& joint, std::ostream* os) { *os << '"' << joint.text << '"'; }

class ReadsCombinations : public ::testing::TestWithParam<Joint> {};

// The parts are compared in order, so the reader's ordering is part of what is tested.
TEST_P(ReadsCombinations, WithTheirPartsAndConnection) {
    const CombinationReading reading = ReadCombination(GetParam().text);
    ASSERT_TRUE(reading.combination) << reading.problem;
    EXPECT_EQ(reading.combination->partsOhms, GetParam().combination.partsOhms);
    EXPECT_EQ(reading.combination->connection, GetParam().combination.connection);
}

// Mixed shapes have one fixed order however they are typed: SeriesParallel puts the lone part
// first, then the parallel pair, and ParallelSeries puts the series pair first and the lone part
// last. Parentheses that change nothing vanish, so (1k+2k2)+100 is a plain Series of three. In
// 1e+3+2e-1 the first + belongs to the exponent and the second joins 1000 and 0.2.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ReadsCombinations,
    ::testing::Values(Joint{"3400", {{3400}, Connection::Single}},
                      Joint{"(3k4)", {{3400}, Connection::Single}},
                      Joint{"3300+120", {{3300, 120}, Connection::Series}},
                      Joint{"3480//200k", {{3480, 200e3}, Connection::Parallel}},
                      Joint{" 3300 + 120 ", {{3300, 120}, Connection::Series}},
                      Joint{"1k+2k2+100", {{1000, 2200, 100}, Connection::Series}},
                      Joint{"(1k+2k2)+100", {{1000, 2200, 100}, Connection::Series}},
                      Joint{"1k//2k2//4k7", {{1000, 2200, 4700}, Connection::Parallel}},
                      Joint{"3300+(1k//2k2)", {{3300, 1000, 2200}, Connection::SeriesParallel}},
                      Joint{"(1k//2k2)+3300", {{3300, 1000, 2200}, Connection::SeriesParallel}},
                      Joint{"(1k+2k2)//4k7", {{1000, 2200, 4700}, Connection::ParallelSeries}},
                      Joint{"4k7//(1k+2k2)", {{1000, 2200, 4700}, Connection::ParallelSeries}},
                      Joint{"1e+3+2e-1", {{1000, 0.2}, Connection::Series}},
                      // the deepest nesting taken, and the least parts in parallel
                      Joint{"((((((((((1k))))))))))", {{1000}, Connection::Single}},
                      Joint{"1e-3//1e-3//1e-3", {{1e-3, 1e-3, 1e-3}, Connection::Parallel}}));

class RejectsCombinations : public ::testing::TestWithParam<Wrong> {};

TEST_P(RejectsCombinations, SayingWhy) {
    const CombinationReading reading = ReadCombination(GetParam().text);
    EXPECT_FALSE(reading.combination);
    EXPECT_EQ(reading.problem, GetParam().problem);
}

// A leading + is a sign to ReadOhms but a joint with nothing before it here. A fault inside one
// part is reported with that part's text in front, and control characters in it are escaped.
INSTANTIATE_TEST_SUITE_P(
    Faults, RejectsCombinations,
    ::testing::Values(
        Wrong{"", "a part is missing at the start"},
        Wrong{"+120", "a part is missing at the start"},
        Wrong{"3300+", "a part is missing after +"}, Wrong{"3300//", "a part is missing after //"},
        Wrong{"3300/120", "write // for parts in parallel"},
        Wrong{"3300+120//1k", "+ and // together need parentheses, such as 3300+(1k//2k2)"},
        Wrong{"1k+1k+1k+1k", "at most three parts"},
        Wrong{"(1k+1k)//(1k+1k)", "at most three parts"},
        Wrong{"(3300+120", "a '(' without its ')'"}, Wrong{"3300+120)", "a ')' without its '('"},
        Wrong{"3300(120)", "a part must be followed by + or //"},
        Wrong{"3300+12x", "12x: 'x' is no multiplier; write R, k or M"},
        Wrong{"3300+\x1b[2J", "\\u001B[2J: not a resistance"},
        // in parallel two such parts once made 0 ohms, "as given"
        Wrong{"1e-170//1e-170", "1e-170: less than 1e-3 ohms, the least a part can have"},
        // the reader descends once a level: 15,000 levels once overran the stack
        Wrong{"(((((((((((1k)))))))))))", "parentheses nested more than 10 deep"},
        Wrong{"1k+(((((((((((1k//1k)))))))))))", "parentheses nested more than 10 deep"}));

// The parentheses balance, so only their depth can refuse the text. The limit has to act on the
// way down: checked after the descent, it would come too late for the stack.
TEST(ReadCombination, RefusesDeepNestingAtOnceWithoutRunningOutOfStack) {
    const std::string deep = std::string(1'000'000, '(') + "1k" + std::string(1'000'000, ')');
    const CombinationReading reading = ReadCombination(deep);
    EXPECT_FALSE(reading.combination);
    EXPECT_EQ(reading.problem, "parentheses nested more than 10 deep");
}

TEST(ReadCombination, ReadsWhatItWritesOfAnyTextItTakes) {
    // Texts of the characters that matter, at random: whatever is read writes back as a text
    // that reads as the same parts joined the same way.
    const std::string_view alphabet = "0123456789..kKRMm+//() e-";
    std::mt19937 random(11);
    int read = 0;
    for (int i = 0; i < 50000; ++i) {
        std::string text;
        // Length 0 is included, so the empty text is tried too.
        const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 14)(random);
        for (std::size_t j = 0; j < length; ++j) {
            // The alphabet holds '/' twice among its 25 characters, so two given neighbours form
            // // with a chance of 4 in 625 instead of 1 in 625.
            text += alphabet[std::uniform_int_distribution<std::size_t>(
                0, alphabet.size() - 1)(random)];
        }
        const CombinationReading reading = ReadCombination(text);
        // Most random texts may be refused, but never without a reason.
        if (!reading.combination) {
            EXPECT_FALSE(reading.problem.empty()) << text;
            continue;
        }
        ++read;
        // Parts and connection are compared, not the texts, because (1k//2k2)+3300 and
        // 3300+(1k//2k2) read as the same combination.
        const CombinationReading again = ReadCombination(CombinationText(*reading.combination));
        ASSERT_TRUE(again.combination)
            << text << " wrote " << CombinationText(*reading.combination);
        EXPECT_EQ(again.combination->partsOhms, reading.combination->partsOhms) << text;
        EXPECT_EQ(again.combination->connection, reading.combination->connection) << text;
        // Even the smallest parts must not combine to zero: three of 1e-3 in parallel make about
        // 3.3e-4 ohms.
        EXPECT_GT(reading.combination->Ohms(), 0) << text;
    }
    EXPECT_GT(read, 1000) << read;  // the alphabet makes enough good texts to mean something
}

}  // namespace
}  // namespace velmarq::designer
