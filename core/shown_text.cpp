#include "core/shown_text.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace velmarq {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// The format characters (general category Cf) of Unicode 15. The standard library has no
// Unicode character categories and this one small table does not justify a dependency on ICU
// in the toolkit-free core.
constexpr std::array<Range, 21> kFormatCharacters{{
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

// One piece of the text: a character, or a byte that is not valid UTF-8.
struct Piece {
    std::string_view bytes;
    char32_t c;
    bool valid;
};

// Splits UTF-8 into characters; each malformed byte is a piece of its own.
std::vector<Piece> SplitUtf8(std::string_view text) {
    std::vector<Piece> pieces;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[at]);
        std::size_t length = 1;
        char32_t c = lead;
        char32_t minimum = 0;
        if (lead >= 0xC0 && lead < 0xE0) {
            length = 2, c = lead & 0x1Fu, minimum = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3, c = lead & 0x0Fu, minimum = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            length = 4, c = lead & 0x07u, minimum = 0x10000;
        } else if (lead >= 0x80) {
            length = 0;  // a continuation byte or an invalid lead
        }
        bool valid = length != 0 && at + length <= text.size();
        for (std::size_t i = 1; valid && i < length; ++i) {
            const auto next = static_cast<std::uint8_t>(text[at + i]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3Fu);
        }
        valid = valid && c >= minimum && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (!valid) length = 1;
        pieces.push_back({text.substr(at, length), c, valid});
        at += length;
    }
    return pieces;
}

void AppendShown(std::string& out, const Piece& piece) {
    char escape[16];
    if (!piece.valid) {
        std::snprintf(escape, sizeof escape, "\\x%02X",
                      static_cast<unsigned>(static_cast<std::uint8_t>(piece.bytes[0])));
        out += escape;
    } else if (piece.c == 0) {
        out += "\\0";
    } else if (piece.c == '\\') {
        out += "\\\\";
    } else if (IsHiddenCharacter(piece.c)) {
        std::snprintf(escape, sizeof escape, piece.c > 0xFFFF ? "\\U%08X" : "\\u%04X",
                      static_cast<unsigned>(piece.c));
        out += escape;
    } else {
        out += piece.bytes;
    }
}

}  // namespace

bool IsHiddenCharacter(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // controls
    if (c == 0x2028 || c == 0x2029) return true;            // line and paragraph separators
    for (const Range& range : kFormatCharacters) {
        if (c >= range.first && c <= range.last) return true;
    }
    return false;
}

std::string ShownText(std::string_view utf8, std::size_t keep) {
    const std::vector<Piece> pieces = SplitUtf8(utf8);
    std::string out;
    if (pieces.size() <= keep) {
        for (const Piece& piece : pieces) AppendShown(out, piece);
        return out;
    }
    const std::size_t head = keep / 2;
    const std::size_t tail = keep - head;
    for (std::size_t i = 0; i < head; ++i) AppendShown(out, pieces[i]);
    out += "\u2026";
    for (std::size_t i = pieces.size() - tail; i < pieces.size(); ++i) AppendShown(out, pieces[i]);
    return out;
}

}  // namespace velmarq
