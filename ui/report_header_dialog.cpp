/*
 * Builds the window that edits the report header and, on Done, writes its text through a reference
 * into the caller's string.
 */
#include "ui/report_header_dialog.h"

#include <QPushButton>

#include "ui/accessibility.h"
#include "ui/crlf_text_box.h"
#include "ui/twips.h"

namespace velmarq {

Form2::Form2(std::string& reportHeader) : QWidget(nullptr), reportHeader_(reportHeader) {
    setObjectName("Form2");
    // Closing deletes the object, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Report Header");
    // 4680 by 3195 twips is 312 by 213 pixels.
    resize(TwipsSize(4680, 3195));

    text1_ = new CrLfTextBox(this);
    text1_->setObjectName("Text1");
    text1_->setGeometry(TwipsRect(360, 360, 3975, 1935));
    text1_->setCrlfText("Header Text");

    command1_ = new QPushButton("Done", this);
    command1_->setObjectName("Command1");
    command1_->setGeometry(TwipsRect(1560, 2760, 1455, 375));
    command1_->setAutoDefault(false);
    connect(command1_, &QPushButton::clicked, this, &Form2::onDoneClicked);

    setTabOrder(text1_, command1_);
    text1_->setFocus();
    DescribeForm2ForScreenReaders(*this);
}

void Form2::onDoneClicked() {
    // Read the text before close(), which sets off the deletion of this window and its children.
    reportHeader_ = text1_->crlfText();
    close();
}

}  // namespace velmarq
