#include "host_test_support.h"

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>

#include <dlfcn.h>

ScratchProgramFolder::ScratchProgramFolder() {
    QDir(folder.path()).mkdir(QStringLiteral("plugins"));
}

QString ScratchProgramFolder::addPlugin(const QString& fixture, const QString& name) const {
    const QString target = QDir(pluginFolder()).filePath(name);
    QFile::copy(fixture, target);
    return target;
}

void ScratchProgramFolder::removePluginFolder() const {
    QDir(pluginFolder()).removeRecursively();
}

QStringList logLines(const Tarvo& window) {
    return partOf<QTextEdit>(window, "textOutput")->toPlainText().split(QLatin1Char('\n'));
}

QTextCharFormat logFormatOf(const Tarvo& window, const QString& text) {
    const QTextDocument* log = partOf<QTextEdit>(window, "textOutput")->document();
    QTextCharFormat found;
    for (QTextBlock block = log->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().text().contains(text))
                found = fragment.fragment().charFormat();
        }
    }
    return found;
}

bool isLibraryResident(const QString& path) {
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}
