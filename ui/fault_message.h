#pragma once

#include <QString>

class QWidget;

namespace velmarq {

// Shows a fault in a modal message box whose texts are plain text, never markup: a fault
// message quotes what the user typed or a folder's name, and such text must not be laid out,
// loaded or drawn as rich text.
void ShowFaultMessage(QWidget* parent, const QString& title, const QString& what,
                      const QString& advice);

}  // namespace velmarq
