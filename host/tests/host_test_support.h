#pragma once

#include "Tarvo.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextCharFormat>

#include <memory>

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

// The log's lines as plain text, one per fragment written.
QStringList logLines(const Tarvo& window);

// The character format of the last piece of log text that contains `text` (a piece holds one
// format); an invalid format when none does.
QTextCharFormat logFormatOf(const Tarvo& window, const QString& text);

bool isLibraryResident(const QString& path);
