#pragma once

#include <QTextEdit>

// The log pane: a read-only rich-text pane whose context menu clears the log or selects it.
class QTextEditEx : public QTextEdit {
    Q_OBJECT

public:
    explicit QTextEditEx(QWidget* parent = nullptr);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
