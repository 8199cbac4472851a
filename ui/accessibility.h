#pragma once

class QMainWindow;
class QWidget;

namespace velmarq {

// What a screen reader says about the windows. Captions name the buttons, labels and menu items
// by themselves; an entry, a text box or a container has no caption of its own. The main window
// makes each label the buddy of the entry it names as it builds its rows (the entry's accessible
// name and label relation); the text boxes and containers get their accessible names and
// descriptions here. Only the accessibility tree changes: nothing drawn, no focus, no event.

// Makes the report header dialog a window to screen readers, not a filler. Once per run, before
// the first dialog is created (the application set-up does it).
void PresentWindowsToScreenReaders();

// The main window `Form1`, once its controls exist.
void DescribeForm1ForScreenReaders(QMainWindow& form1);

// The report header dialog `Form2`, once its controls exist.
void DescribeForm2ForScreenReaders(QWidget& form2);

}  // namespace velmarq
