#pragma once

#include "PluginWidget.h"

#include <memory>

class ConvertQXFSWFThread;
class WaitBox;
namespace Ui {
class QXF2SWFClass;
}

// The "QXF to SWF" page: two paths and a button that runs one conversion on the page's worker,
// behind the wait dialog.
class QXF2SWFWidget : public PluginWidget {
    Q_OBJECT

public:
    QXF2SWFWidget(QWidget* parent, Qt::WindowFlags flags);
    // Waits for a conversion still running: its worker's code lives in this library.
    ~QXF2SWFWidget() override;

signals:
    void message(QString text);

public slots:
    void s_input();
    void s_output();
    void s_convert();
    void s_message(QString text);

private:
    std::unique_ptr<WaitBox> box;
    std::unique_ptr<ConvertQXFSWFThread> thread;
    std::unique_ptr<Ui::QXF2SWFClass> ui;
};
