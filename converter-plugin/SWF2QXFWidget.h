#pragma once

#include "PluginWidget.h"

#include <memory>

class ConvertSWFQXFThread;
class WaitBox;
namespace Ui {
class SWF2QXFClass;
}

// The "SWF to QXF" page: two paths and a button that runs one conversion on the page's worker,
// behind the wait dialog.
class SWF2QXFWidget : public PluginWidget {
    Q_OBJECT

public:
    SWF2QXFWidget(QWidget* parent, Qt::WindowFlags flags);
    // Waits for a conversion still running: its worker's code lives in this library.
    ~SWF2QXFWidget() override;

signals:
    void message(QString text);

public slots:
    void s_input();
    void s_output();
    void s_convert();
    void s_message(QString text);

private:
    std::unique_ptr<WaitBox> box;
    std::unique_ptr<ConvertSWFQXFThread> thread;
    std::unique_ptr<Ui::SWF2QXFClass> ui;
};
