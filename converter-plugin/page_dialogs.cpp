/*
 * The file pickers and the empty-path warning shared by both conversion pages. Both pickers go
 * through one helper and differ only in accept mode and file mode, so they behave alike in
 * everything else.
 */
#include "page_dialogs.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace sornel {

namespace {

void chooseFile(QWidget* page, QFileDialog::AcceptMode mode, QFileDialog::FileMode fileMode,
                const QString& icon, const QString& filter, QLineEdit* field) {
    QFileDialog dialog(page, QString(), QString(), filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(fileMode);
    dialog.setWindowIcon(QIcon(icon));
    // A cancelled dialog, or one that selected nothing, leaves the field as it was.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        field->setText(dialog.selectedFiles().constFirst());
}

} // namespace

void chooseInputFile(QWidget* page, const QString& icon, const QString& filter, QLineEdit* field) {
    chooseFile(page, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, icon, filter, field);
}

// A save dialog confirms an overwrite unless told otherwise.
void chooseOutputFile(QWidget* page, const QString& icon, const QString& filter, QLineEdit* field) {
    chooseFile(page, QFileDialog::AcceptSave, QFileDialog::AnyFile, icon, filter, field);
}

bool warnOfMissingPath(QWidget* page, const QLineEdit* input, const QLineEdit* output,
                       const QString& title, const QString& text) {
    // No box when both fields hold text; otherwise the modal warning blocks until dismissed.
    if (!input->text().isEmpty() && !output->text().isEmpty())
        return false;
    QMessageBox::warning(page, title, text, QMessageBox::Ok);
    return true;
}

} // namespace sornel
