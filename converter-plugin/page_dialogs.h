#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// The dialogs that both conversion pages share; their texts come translated in each page's own
// context.
namespace sornel {

// Asks for one existing file; puts the first selected file into `field` when the user accepts.
void chooseInputFile(QWidget* page, const QString& icon, const QString& filter, QLineEdit* field);
// Asks for a file to save, confirming an overwrite; the same for the answer.
void chooseOutputFile(QWidget* page, const QString& icon, const QString& filter, QLineEdit* field);
// Shows the modal warning box and returns true when either path field is empty.
bool warnOfMissingPath(QWidget* page, const QLineEdit* input, const QLineEdit* output,
                       const QString& title, const QString& text);

} // namespace sornel
