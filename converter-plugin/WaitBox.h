#pragma once

#include <QDialog>
#include <QMutex>
#include <QTimer>

#include <memory>

namespace Ui {
class WaitBoxClass;
}

// The small frameless dialog that a conversion page shows while its worker runs. Its bar only
// animates: a chain of single-shot ticks, the first 5 ms after start, then one every 200 ms,
// until the dialog is stopped.
class WaitBox : public QDialog {
    Q_OBJECT

public:
    WaitBox(QWidget* parent, const QString& label, const QString& title, bool abortEnabled);
    ~WaitBox() override;

    // Escape and a close request end here and leave the dialog shown: it keeps the user away
    // from the page and the host until the worker ends, and only stop() closes it.
    void reject() override;

signals:
    void abort();

public slots:
    void tick();
    void stop();
    void start();
    void s_abort();

private:
    QMutex mutex;
    std::unique_ptr<Ui::WaitBoxClass> ui;
    bool stopped = false;
    // The one timer of the chain: arming it again replaces a tick still pending, so a quick stop
    // and start never leaves two chains running.
    QTimer next_tick;
};
