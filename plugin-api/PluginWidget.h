#pragma once

#include <QWidget>

// Base of every widget that a plug-in function creates. The host deletes a widget through the
// virtual destructor; the virtual table's order is part of the contract between the host and its
// plug-ins, which is why reserved_hook stays although nothing calls it. Every concrete page
// declares the signal message(QString), one HTML log line for the host.
class PluginWidget : public QWidget {
public:
    explicit PluginWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~PluginWidget() override;

    virtual void reserved_hook();
};
