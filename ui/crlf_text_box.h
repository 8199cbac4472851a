#pragma once

#include <QPlainTextEdit>
#include <string>
#include <string_view>

namespace velmarq {

// The multi-line text box of both windows: editable, word-wrapped, no scroll bars, Tab moves
// the focus. Its whole text, as the program's logic reads and writes it, is UTF-8 with CR LF
// line breaks; the mapping to the widget's own paragraph separators happens here and nowhere
// else.
class CrLfTextBox : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit CrLfTextBox(QWidget* parent = nullptr);

    std::string crlfText() const;
    void setCrlfText(std::string_view text);
};

}  // namespace velmarq
