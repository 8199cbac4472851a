#pragma once

#include <QLineEdit>

namespace velmarq {

// A single-line entry that holds one line: a line break that is pasted, dropped or sent by an
// input method becomes one space (so the entry then fails to convert with a clear message),
// and every other control character is left out. Everything else is accepted as typed; the
// entry's text is checked only when Calculate converts it.
class OneLineEntry : public QLineEdit {
    Q_OBJECT

  public:
    OneLineEntry(const QString& text, QWidget* parent);
};

// The text as an entry holds it: line breaks (CR LF, CR, LF, NEL, U+2028, U+2029) as one space
// each, other control characters removed. `cursor`, a position in `text`, is moved with it.
QString AsOneLine(const QString& text, int* cursor = nullptr);

}  // namespace velmarq
