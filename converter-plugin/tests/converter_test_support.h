#pragma once

#include "FlashFileHeader.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

// Runs one conversion on a worker of the given kind and returns the lines it sent, in order.
template <typename Worker> QStringList convertWith(const QString& input, const QString& output) {
    Worker worker;
    QStringList lines;
    // Without a context object the lines are taken on the worker's thread; they are read only
    // once it has ended.
    QObject::connect(&worker, &Worker::message, [&lines](const QString& line) { lines << line; });
    worker.set_paths(input, output);
    worker.start();
    worker.wait();
    return lines;
}

QByteArray contentsOf(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
// The names in a folder, hidden ones included.
QStringList namesIn(const QString& folder);

struct ReopenedMovie {
    unsigned int result = 0;
    FlashFileHeader_s header{};
};
// Opens a movie file with the movie library, as a later conversion would.
ReopenedMovie reopen(const QString& path);

QString redLine(const QString& text);
QString greenLine(const QString& text);
