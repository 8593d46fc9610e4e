/*
 * File and movie helpers for the converter tests. They read, write and list files, reopen a
 * written movie with the movie library, and build the coloured lines a worker sends.
 */
#include "converter_test_support.h"

#include "CHalvane.h"

#include <QDir>
#include <QFile>

#include <cstdio>

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    // An unreadable file gives empty bytes, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

ReopenedMovie reopen(const QString& path) {
    ReopenedMovie movie;
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    // A file that cannot be opened leaves result 0 and a zeroed header.
    if (!file)
        return movie;
    CHalvane document;
    movie.result = document.OpenFile(file, nullptr, 0, 0);
    movie.header = *document.GetOpenedFileHeaderPtr();
    std::fclose(file);
    return movie;
}

QString redLine(const QString& text) {
    return "<font style=\"color:red; font-weight:bold\">" + text + "</font>";
}

QString greenLine(const QString& text) {
    return "<font style=\"color:green;\">" + text + "</font>";
}
