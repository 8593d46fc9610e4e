/*
 * Gives the log pane a context menu that clears the log or selects all of it, opened where the
 * user clicked.
 */
#include "QTextEditEx.h"

#include <QContextMenuEvent>
#include <QMenu>

QTextEditEx::QTextEditEx(QWidget* parent) : QTextEdit(parent) {}

void QTextEditEx::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(tr("Clear"), this, &QTextEdit::clear);
    menu.addAction(tr("Select All"), this, &QTextEdit::selectAll);
    menu.exec(event->globalPos());
}
