#pragma once

#include "Tarvo.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextCharFormat>

#include <memory>

class PluginWidget;
class QTreeView;

// A program folder of its own for one test: plugins/ with the fixture plug-ins the test puts
// there. Every copy is a distinct file, so the dynamic linker loads it afresh.
class ScratchProgramFolder {
public:
    ScratchProgramFolder();
    QString path() const { return folder.path(); }
    QString pluginFolder() const { return folder.filePath(QStringLiteral("plugins")); }
    QString addPlugin(const QString& fixture, const QString& name) const;
    void removePluginFolder() const;

private:
    QTemporaryDir folder;
};

template <typename Part> Part* partOf(const QWidget& window, const char* name) {
    return window.findChild<Part*>(QLatin1String(name));
}

QTreeView* treeOf(const Tarvo& window);
// The row of a plug-in in the tree, or of one of its functions.
QModelIndex rowIndex(const Tarvo& window, int plugin, int function = -1);
void clickRow(const Tarvo& window, const QModelIndex& index);
// The function page that the page area shows, or null.
PluginWidget* shownPage(const Tarvo& window);
// The tree's rows as text, each function row indented under its plug-in's.
QStringList treeRows(const Tarvo& window);

// The log's lines as plain text, one per fragment written.
QStringList logLines(const Tarvo& window);

// The character format of the last piece of log text that contains `text` (a piece holds one
// format); an invalid format when none does.
QTextCharFormat logFormatOf(const Tarvo& window, const QString& text);

bool isLibraryResident(const QString& path);
