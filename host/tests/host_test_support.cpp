/*
 * Test helpers that give each test a scratch program folder and read the main window's parts by
 * their object names: the tree's rows, the shown function page, and the log's text and formats.
 * Clicks go through QTest on the tree's viewport, as a user's click would. isLibraryResident asks
 * the dynamic linker whether a library is mapped, without loading it.
 */
#include "host_test_support.h"

#include "PluginWidget.h"

#include <QFile>
#include <QStackedLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTreeView>

#include <dlfcn.h>

ScratchProgramFolder::ScratchProgramFolder() {
    QDir(folder.path()).mkdir(QStringLiteral("plugins"));
}

QString ScratchProgramFolder::addPlugin(const QString& fixture, const QString& name) const {
    const QString target = QDir(pluginFolder()).filePath(name);
    // The target path is returned whether or not the copy succeeded.
    QFile::copy(fixture, target);
    return target;
}

void ScratchProgramFolder::removePluginFolder() const {
    QDir(pluginFolder()).removeRecursively();
}

QTreeView* treeOf(const Tarvo& window) {
    return partOf<QTreeView>(window, "treePlugin");
}

QModelIndex rowIndex(const Tarvo& window, int plugin, int function) {
    QAbstractItemModel* model = treeOf(window)->model();
    const QModelIndex pluginIndex = model->index(plugin, 0);
    // A negative function picks the plug-in's own row.
    return function < 0 ? pluginIndex : model->index(function, 0, pluginIndex);
}

void clickRow(const Tarvo& window, const QModelIndex& index) {
    QTreeView* tree = treeOf(window);
    tree->scrollTo(index);
    // Scrolling first puts the row on screen, so the centre of its visual rectangle lands on it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
}

PluginWidget* shownPage(const Tarvo& window) {
    auto* pages = qobject_cast<QStackedLayout*>(partOf<QWidget>(window, "widget")->layout());
    // The stack holds only function pages, so this is null when it is empty.
    return dynamic_cast<PluginWidget*>(pages->currentWidget());
}

QStringList treeRows(const Tarvo& window) {
    QStringList rows;
    QAbstractItemModel* model = treeOf(window)->model();
    for (int plugin = 0; plugin < model->rowCount(); ++plugin) {
        const QModelIndex pluginIndex = model->index(plugin, 0);
        rows << pluginIndex.data().toString();
        // Function rows get two leading spaces, as in the expected lists of the tests.
        for (int function = 0; function < model->rowCount(pluginIndex); ++function)
            rows << QStringLiteral("  ") + model->index(function, 0, pluginIndex).data().toString();
    }
    return rows;
}

QStringList logLines(const Tarvo& window) {
    return partOf<QTextEdit>(window, "textOutput")->toPlainText().split(QLatin1Char('\n'));
}

QTextCharFormat logFormatOf(const Tarvo& window, const QString& text) {
    const QTextDocument* log = partOf<QTextEdit>(window, "textOutput")->document();
    QTextCharFormat found;
    for (QTextBlock block = log->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            // Each later match overwrites the earlier one, so the last piece that contains the
            // text wins.
            if (fragment.fragment().text().contains(text))
                found = fragment.fragment().charFormat();
        }
    }
    return found;
}

bool isLibraryResident(const QString& path) {
    // RTLD_NOLOAD only finds a library that is already mapped and never loads one; the handle it
    // returns adds a reference, which dlclose gives back.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}
