/*
 * Keeps a QLineEdit to one line by rewriting edits instead of refusing them. The entry's
 * constructor installs a validator, which passes the edited text to AsOneLine and hands back the
 * cleaned text with the cursor shifted to match.
 */
#include "ui/one_line_entry.h"

#include <QValidator>
#include <algorithm>

namespace velmarq {

namespace {

bool IsLineBreak(QChar c) {
    return c == u'\r' || c == u'\n' || c == QChar(0x85) || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// QLineEdit runs its validator on every edit a user makes (typing, paste, drop, input method)
// and takes the text the validator hands back.
class OneLineValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        input = AsOneLine(input, &pos);
        return Acceptable;
    }
};

}  // namespace

QString AsOneLine(const QString& text, int* cursor) {
    const auto isKeptOut = [](QChar c) {
        return IsLineBreak(c) || c.category() == QChar::Other_Control;
    };
    if (std::none_of(text.begin(), text.end(), isKeptOut)) return text;
    QString line;
    line.reserve(text.size());
    int moved = cursor ? *cursor : 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool beforeCursor = cursor && i < *cursor;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            line += u' ';
            // For "a\r\nb" with the cursor at 3, before b, the result is "a b" and the cursor 2. A
            // cursor between CR and LF stays at 2, after the space.
            if (cursor && i + 1 < *cursor) --moved;  // two characters became one
            ++i;
        } else if (IsLineBreak(c)) {
            // CR, LF and NEL are control characters too, so this test must precede the next or
            // they would vanish.
            line += u' ';
        } else if (c.category() == QChar::Other_Control) {
            if (beforeCursor) --moved;
        } else {
            line += c;
        }
    }
    if (cursor) *cursor = moved;
    return line;
}

OneLineEntry::OneLineEntry(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    // QLineEdit does not own its validator; the parent deletes it.
    setValidator(new OneLineValidator(this));
}

}  // namespace velmarq
