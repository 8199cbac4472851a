// JSON written straight into the output: its layout, its numbers, and strings escaped exactly as
// nlohmann-json escapes them, hostile bytes included.
#include "designer/outputs/json_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

namespace velmarq::designer {
namespace {

using Layout = JsonText::Layout;

// One of everything the writers nest, written with `indent`.
std::string Nested(int indent) {
    JsonText json(indent);
    json.BeginObject();
    json.Key("a");
    json.Integer(7);
    json.Key("numbers");
    json.BeginArray(Layout::Numbers);
    json.Number(0.5);
    json.Number(-3);
    json.EndArray();
    json.Key("lines");
    json.BeginArray(Layout::Lines);
    json.String("x");
    json.String("y");
    json.EndArray();
    json.Key("none");
    json.BeginArray(Layout::Lines);
    json.EndArray();
    json.Key("empty");
    json.BeginObject();
    json.EndObject();
    json.Key("objects");
    json.BeginArray(Layout::Lines);
    json.BeginObject();
    json.Key("b");
    json.Bool(true);
    json.Key("c");
    json.Null();
    json.EndObject();
    json.EndArray();
    json.EndObject();
    return std::string(json.Text());
}

TEST(JsonText, IndentsObjectsAndListsButKeepsNumbersOnOneLine) {
    EXPECT_EQ(Nested(2),
              "{\n"
              "  \"a\": 7,\n"
              "  \"numbers\": [0.5, -3],\n"
              "  \"lines\": [\n"
              "    \"x\",\n"
              "    \"y\"\n"
              "  ],\n"
              "  \"none\": [],\n"
              "  \"empty\": {},\n"
              "  \"objects\": [\n"
              "    {\n"
              "      \"b\": true,\n"
              "      \"c\": null\n"
              "    }\n"
              "  ]\n"
              "}");
}

TEST(JsonText, WithoutAnIndentWritesOneLineWithNoBlank) {
    EXPECT_EQ(Nested(-1), R"({"a":7,"numbers":[0.5,-3],"lines":["x","y"],"none":[],"empty":{},)"
                          R"("objects":[{"b":true,"c":null}]})");
    EXPECT_EQ(nlohmann::json::parse(Nested(-1)), nlohmann::json::parse(Nested(2)));
}

TEST(JsonText, WritesDoublesInTheirShortestRoundTripForm) {
    JsonText json(-1);
    json.BeginArray(Layout::Numbers);
    for (const double value :
         {0.1, 1e-5, 5e-324, 3420.475105985075, 2.0, -0.0, 1e300, -2.2250738585072014e-308}) {
        json.Number(value);
    }
    json.EndArray();
    EXPECT_EQ(json.Text(),
              "[0.1,1e-05,5e-324,3420.475105985075,2,-0,1e+300,-2.2250738585072014e-308]");
}

TEST(JsonText, WritesAFigureThatIsNotFiniteAsNull) {
    // a candidate's volts overflow for a wanted output near the top of the doubles
    JsonText json(-1);
    json.BeginArray(Layout::Numbers);
    for (const double value : {HUGE_VAL, -HUGE_VAL, std::nan("")}) json.Number(value);
    json.EndArray();
    EXPECT_EQ(json.Text(), "[null,null,null]");
}

TEST(ShortestForms, GiveEachNumberAsToCharsWritesItWhateverTheyHeldBefore) {
    // Far more numbers than the forms have places, three times over: each comes out as
    // std::to_chars writes it, the first time, again, and after others pushed it out.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  5e-324,
                                  -2.2250738585072014e-308,
                                  1.7976931348623157e308,
                                  28,
                                  31,
                                  1.25,
                                  1e-5,
                                  1e22,
                                  123456789012345680.0,
                                  HUGE_VAL,
                                  std::nan("")};
    std::mt19937_64 random(13);
    for (int i = 0; i < 5000; ++i) values.push_back(std::bit_cast<double>(random()));
    ShortestForms forms;
    for (int round = 0; round < 3; ++round) {
        for (const double value : values) {
            char text[kShortestChars];
            const std::size_t size = forms.Write(text, value);
            ASSERT_EQ(std::string(text, size), Shortest(value)) << "round " << round;
        }
    }
}

// nlohmann-json's own text for `text`, bad UTF-8 replaced.
std::string NlohmannString(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// `text` as AppendJsonString writes it, and as a JsonText writes it in an array.
std::string Escaped(const std::string& text) {
    std::string out;
    AppendJsonString(out, text);
    JsonText json(-1);
    json.BeginArray(Layout::Lines);
    json.String(text);
    json.EndArray();
    EXPECT_EQ(json.Text(), "[" + out + "]") << ::testing::PrintToString(text);
    return out;
}

TEST(JsonString, EscapesHostileStringsAsNlohmannDoes) {
    const std::vector<std::string> hostile = {
        "",
        "plain",
        "quote \" and backslash \\ and slash /",
        std::string("nul \0 inside", 12),
        "\b\f\n\r\t\x01\x1f\x7f",
        "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x98\x80",  // valid: 2, 3 and 4 bytes
        "\xEF\xBF\xBD already a replacement",
        "\xFF\xFE latin-1 bytes \xE9t\xE9",
        "\xC0\xAF overlong slash",
        "\xE0\x80\x80 overlong nul, \xF0\x80\x80\x80 too",
        "\xED\xA0\x80 surrogate, \xED\xBF\xBF too",
        "\xF4\x90\x80\x80 beyond U+10FFFF, \xF5\x80 and \xF8\x88\x80\x80\x80",
        "lone continuation \x80\xBF",
        "cut short \xE2\x82",
        "cut short at the very end \xF0\x9F\x98",
        "\xE2\x82 cut short before a quote \"",
        "\xC2",
        "\xC2\xC2\xA9",
        "\xE2\x28\xA1",
        "\xF0\x28\x8C\x28",
    };
    for (const std::string& text : hostile) {
        EXPECT_EQ(Escaped(text), NlohmannString(text)) << ::testing::PrintToString(text);
    }
}

TEST(JsonString, EscapesEveryShortStringOfTheBoundaryBytesAsNlohmannDoes) {
    // Every string of up to four bytes drawn from the bytes where UTF-8 and JSON's escapes change
    // their minds: well-formed and broken sequences of every length, cut off at every place. The
    // shorter ones also stand after and before eight plain bytes, so that they fall on either
    // side of the boundary of the eight bytes looked at a time.
    const std::string bytes(
        "\x00\x01\x1f\x20\x22\x5c\x41\x7f\x80\x8f\x90\x9f\xa0\xbf\xc0\xc1\xc2\xdf\xe0\xed\xef"
        "\xf0\xf4\xf5\xff",
        25);
    std::vector<std::string> strings = {""};
    for (int length = 1; length <= 4; ++length) {
        std::vector<std::string> longer;
        for (const std::string& prefix : strings) {
            for (const char byte : bytes) longer.push_back(prefix + byte);
        }
        strings = std::move(longer);
        for (const std::string& text : strings) {
            ASSERT_EQ(Escaped(text), NlohmannString(text)) << ::testing::PrintToString(text);
            if (length == 4) continue;
            for (const std::string& placed : {"plain 8 " + text, "plain 1" + text + "plain 12"}) {
                ASSERT_EQ(Escaped(placed), NlohmannString(placed))
                    << ::testing::PrintToString(placed);
            }
        }
    }
}

}  // namespace
}  // namespace velmarq::designer
