/*
 * Implements the QXF to SWF page. The two file buttons fill the path fields, and the convert
 * button starts the page's single worker. The worker's start and finish signals show and hide the
 * wait box. Its messages are prefixed with the plugin name and sent on from the page. The
 * destructor waits for a running worker before it releases the worker and the box.
 */
#include "QXF2SWFWidget.h"

#include "ConvertQXFSWFThread.h"
#include "WaitBox.h"
#include "log_lines.h"
#include "page_dialogs.h"
#include "sornel_module.h"
#include "ui_QXF2SWFWidget.h"

QXF2SWFWidget::QXF2SWFWidget(QWidget* parent, Qt::WindowFlags flags)
    : PluginWidget(parent, flags),
      box(std::make_unique<WaitBox>(this, tr("Converting to SWF format"), tr("Wait..."), false)),
      thread(std::make_unique<ConvertQXFSWFThread>()), ui(std::make_unique<Ui::QXF2SWFClass>()) {
    ui->setupUi(this);
    connect(ui->buttonInput, &QPushButton::clicked, this, &QXF2SWFWidget::s_input);
    connect(ui->buttonOutput, &QPushButton::clicked, this, &QXF2SWFWidget::s_output);
    connect(ui->buttonConvert, &QPushButton::clicked, this, &QXF2SWFWidget::s_convert);
    connect(thread.get(), &QThread::started, box.get(), &WaitBox::start);
    connect(thread.get(), &QThread::finished, box.get(), &WaitBox::stop);
    // The signal is emitted on the worker thread while this page lives on the GUI thread, so Qt's
    // automatic connection queues it to the GUI thread.
    connect(thread.get(), &ConvertQXFSWFThread::message, this, &QXF2SWFWidget::s_message);
}

QXF2SWFWidget::~QXF2SWFWidget() {
    // Waiting first means no finished or message signal can reach a box or page that is being
    // destroyed.
    thread->wait();
    // The worker goes before the box it is connected to.
    thread.reset();
    box.reset();
}

void QXF2SWFWidget::s_input() {
    sornel::chooseInputFile(this, QStringLiteral(":/sornel/qxf.png"),
                            tr("QXF file (*.qxf);;All file (*.*)"), ui->editInput);
}

void QXF2SWFWidget::s_output() {
    sornel::chooseOutputFile(this, QStringLiteral(":/sornel/swf.png"),
                             tr("SWF file (*.swf);;All file (*.*)"), ui->editOutput);
}

// The worker reads its paths when it starts, so they are handed over only while it is idle.
void QXF2SWFWidget::s_convert() {
    // A click while a conversion runs is ignored, which keeps the running worker's paths
    // unchanged.
    if (thread->isRunning())
        return;
    // When this check returns true, nothing starts.
    if (sornel::warnOfMissingPath(this, ui->editInput, ui->editOutput,
                                  tr("Invalid input/output file."),
                                  tr("Select a valid input and output file.")))
        return;
    thread->set_paths(ui->editInput->text(), ui->editOutput->text());
    // The worker runs at the priority of the thread that starts it.
    thread->start(QThread::InheritPriority);
}

void QXF2SWFWidget::s_message(QString text) {
    emit message(sornel::prefixedLine(sornel::pluginName(), text));
}
