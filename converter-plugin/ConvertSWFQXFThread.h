#pragma once

#include <QString>
#include <QThread>

// The worker of one page: runs one whole conversion on its own thread and reaches the page only
// through its signals.
class ConvertSWFQXFThread : public QThread {
    Q_OBJECT

public:
    ConvertSWFQXFThread() = default;

    void set_paths(const QString& input, const QString& output);

signals:
    void message(QString text);

protected:
    void run() override;

private:
    QString input;
    QString output;
};
