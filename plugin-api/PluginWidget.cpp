/*
 * Defines the constructor, the destructor and an empty reserved_hook outside the class.
 */
#include "PluginWidget.h"

PluginWidget::PluginWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

PluginWidget::~PluginWidget() = default;

void PluginWidget::reserved_hook() {}
