#include "WaitBox.h"

#include "ui_WaitBox.h"

#include <QMutexLocker>

namespace {

constexpr int kFirstTickMs = 5;
constexpr int kTickMs = 200;
constexpr int kStep = 4;

} // namespace

WaitBox::WaitBox(QWidget* parent, const QString& label, const QString& title, bool abortEnabled)
    : QDialog(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      ui(std::make_unique<Ui::WaitBoxClass>()) {
    ui->setupUi(this);
    next_tick.setSingleShot(true);
    connect(&next_tick, &QTimer::timeout, this, &WaitBox::tick);
    connect(ui->buttonAbort, &QPushButton::clicked, this, &WaitBox::s_abort);
    ui->labelWait->setText(label);
    setWindowTitle(title);
    ui->buttonAbort->setEnabled(abortEnabled);
}

WaitBox::~WaitBox() = default;

void WaitBox::start() {
    stopped = false;
    show();
    next_tick.start(kFirstTickMs);
}

// A tick still pending when the dialog stops fires once more, advances the hidden bar and ends
// the chain.
void WaitBox::tick() {
    ui->progressBar->setValue((ui->progressBar->value() + kStep) % 100);
    bool ended;
    {
        QMutexLocker lock(&mutex);
        ended = stopped;
    }
    if (!ended)
        next_tick.start(kTickMs);
}

// Closed by done(): close() would end in reject(), which keeps the dialog shown.
void WaitBox::stop() {
    done(QDialog::Rejected);
    QMutexLocker lock(&mutex);
    stopped = true;
}

void WaitBox::reject() {}

void WaitBox::s_abort() {
    emit abort();
}
