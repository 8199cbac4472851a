#include "ui/fault_message.h"

#include <QLabel>
#include <QMessageBox>

namespace velmarq {

void ShowFaultMessage(QWidget* parent, const QString& title, const QString& what,
                      const QString& advice) {
    QMessageBox box(QMessageBox::Critical, title, what, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(advice);
    // The box's text format covers its main text only; the informative text has a label of its
    // own, which guesses the format unless told.
    for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace velmarq
