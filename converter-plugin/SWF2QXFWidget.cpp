/*
 * Implements the SWF to QXF page: the file buttons fill the input and output fields, and the
 * convert button starts the page's one worker. The thread's started and finished signals open and
 * close the wait box. Worker messages come back prefixed with the plugin name. On destruction the
 * page first waits for any conversion in progress, then frees the worker and the box.
 */
#include "SWF2QXFWidget.h"

#include "ConvertSWFQXFThread.h"
#include "WaitBox.h"
#include "log_lines.h"
#include "page_dialogs.h"
#include "sornel_module.h"
#include "ui_SWF2QXFWidget.h"

SWF2QXFWidget::SWF2QXFWidget(QWidget* parent, Qt::WindowFlags flags)
    : PluginWidget(parent, flags),
      box(std::make_unique<WaitBox>(this, tr("Converting to QXF format"), tr("Wait..."), false)),
      thread(std::make_unique<ConvertSWFQXFThread>()), ui(std::make_unique<Ui::SWF2QXFClass>()) {
    ui->setupUi(this);
    connect(ui->buttonInput, &QPushButton::clicked, this, &SWF2QXFWidget::s_input);
    connect(ui->buttonOutput, &QPushButton::clicked, this, &SWF2QXFWidget::s_output);
    connect(ui->buttonConvert, &QPushButton::clicked, this, &SWF2QXFWidget::s_convert);
    connect(thread.get(), &QThread::started, box.get(), &WaitBox::start);
    connect(thread.get(), &QThread::finished, box.get(), &WaitBox::stop);
    // message comes from the worker thread, so Qt's automatic connection delivers it queued on the
    // page's GUI thread.
    connect(thread.get(), &ConvertSWFQXFThread::message, this, &SWF2QXFWidget::s_message);
}

SWF2QXFWidget::~SWF2QXFWidget() {
    // A running conversion must end before the objects its signals reach are destroyed.
    thread->wait();
    // Released before the box, which is the receiver of its started and finished signals.
    thread.reset();
    box.reset();
}

void SWF2QXFWidget::s_input() {
    sornel::chooseInputFile(this, QStringLiteral(":/sornel/swf.png"),
                            tr("SWF file (*.swf);;All file (*.*)"), ui->editInput);
}

void SWF2QXFWidget::s_output() {
    sornel::chooseOutputFile(this, QStringLiteral(":/sornel/qxf.png"),
                             tr("QXF file (*.qxf);;All file (*.*)"), ui->editOutput);
}

// The worker reads its paths when it starts, so they are handed over only while it is idle.
void SWF2QXFWidget::s_convert() {
    // A worker already running keeps its paths; the click does nothing.
    if (thread->isRunning())
        return;
    // A true result from this check stops the conversion before it starts.
    if (sornel::warnOfMissingPath(this, ui->editInput, ui->editOutput,
                                  tr("Invalid input/output file."),
                                  tr("Select a valid input and output file.")))
        return;
    thread->set_paths(ui->editInput->text(), ui->editOutput->text());
    // InheritPriority gives the worker the priority of the calling thread.
    thread->start(QThread::InheritPriority);
}

void SWF2QXFWidget::s_message(QString text) {
    emit message(sornel::prefixedLine(sornel::pluginName(), text));
}
