/*
 * Checks how ShownText makes typed text visible: ordinary characters pass through, control and
 * format characters become escapes, and long text is cut in the middle. The table covers one kind
 * of character per row, the next tests cover the length limit, and the last one checks that an
 * entry's fault message quotes the text in the same form.
 */
#include "core/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/fault.h"

namespace velmarq {
namespace {

struct ShownCase {
    const char* name;  // the fault the row catches
    // A std::string with an explicit length can hold a NUL, which a plain literal would end at.
    std::string typed;
    std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ShownTextCases : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownTextCases, ShowsWhatIsThere) {
    EXPECT_EQ(ShownText(GetParam().typed), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShownTextCases,
    ::testing::Values(
        ShownCase{"ordinary_text_unchanged", "2x8", "2x8"},
        ShownCase{"markup_shown_as_typed", "<b>x</b><img src=\"/dev/zero\">",
                  "<b>x</b><img src=\"/dev/zero\">"},
        ShownCase{"code_page_letters_kept", "caf\u00e9 \u65e5\u672c", "caf\u00e9 \u65e5\u672c"},
        ShownCase{"nul_does_not_cut_short", std::string("2\0x", 3), "2\\0x"},
        ShownCase{"line_feed_and_tab_visible", "a\nb\tc\r", "a\\u000Ab\\u0009c\\u000D"},
        ShownCase{"right_to_left_override_cannot_reverse", "1\u202Eabc", "1\\u202Eabc"},
        ShownCase{"every_bidi_control", "\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069",
                  "\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069"},
        ShownCase{"marks_and_arabic_letter_mark", "\u200E\u200F\u061C", "\\u200E\\u200F\\u061C"},
        ShownCase{"zero_width_and_byte_order_mark", "1\u200B2\uFEFF\u2060",
                  "1\\u200B2\\uFEFF\\u2060"},
        ShownCase{"soft_hyphen_is_a_format_character", "1\u00AD2", "1\\u00AD2"},
        ShownCase{"tag_character_beyond_the_plane", "x\U000E0041", "x\\U000E0041"},
        ShownCase{"c1_control_and_delete", "\u0085\x7f", "\\u0085\\u007F"},
        ShownCase{"line_separator", "a\u2028b", "a\\u2028b"},
        ShownCase{"backslash_cannot_fake_an_escape", "\\u202E", "\\\\u202E"},
        ShownCase{"malformed_utf8_bytes", "a\xff\xc3", "a\\xFF\\xC3"},
        ShownCase{"surrogate_in_utf8_is_malformed", "\xed\xa0\x80", "\\xED\\xA0\\x80"}),
    [](const ::testing::TestParamInfo<ShownCase>& row) { return std::string(row.param.name); });

// The limit is 64 characters, 32 from each end: 7 of the tag plus 25 nines, then 24 nines plus 8
// of the closing tag. The ellipsis comes on top.
TEST(ShownText, ALongTextKeepsItsStartAndEndAroundAnEllipsis) {
    const std::string typed = "<table>" + std::string(100000, '9') + "</table>";
    const std::string shown = ShownText(typed);
    EXPECT_EQ(shown,
              "<table>" + std::string(25, '9') + "\u2026" + std::string(24, '9') + "</table>");
    EXPECT_EQ(ShownText(std::string(64, 'a')), std::string(64, 'a')) << "64 characters fit";
}

// Each accented letter takes two bytes, so counting bytes would keep 16 per side instead of 32.
TEST(ShownText, CountsCharactersNotBytesAndNeverSplitsOne) {
    const std::string typed(std::string(40, 'a') + std::string(30, 'b'));
    std::string accented;
    for (int i = 0; i < 70; ++i) accented += "\u00e9";
    const std::string shown = ShownText(accented);
    std::string expected;
    for (int i = 0; i < 32; ++i) expected += "\u00e9";
    EXPECT_EQ(shown, expected + "\u2026" + expected);
    EXPECT_EQ(ShownText(typed, kShowAll), typed);
}

// The typed text is six bytes, three of them for U+202E. Since what() is a C string, an unescaped
// NUL would end the message after the 2.
TEST(ShownText, TheEntryFaultQuotesThroughIt) {
    EXPECT_STREQ(
        DesignFault::InEntry(FaultKind::ConversionFailure, "LoBaro", std::string("2\0\u202Ex", 6))
            .what(),
        "Conversion failure: LoBaro \"2\\0\\u202Ex\" is not a number.");
}

}  // namespace
}  // namespace velmarq
