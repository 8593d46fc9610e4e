#pragma once

#include "library_loading.h"
#include "plugin_records.h"

#include <QList>
#include <QObject>
#include <QStandardItem>

class PluginWidget;
class QTranslator;

// One loaded plug-in library. The record is also the plug-in's top-level row of the plug-in tree,
// with one child row per function. Its description, function list and translator belong to the
// library and stay valid while the record lives; deleting the record removes the translator,
// frees the library and then releases the rows.
class Plugin : public QObject, public QStandardItem {
    Q_OBJECT

public:
    // The item data role under which a function row keeps its function's name.
    static constexpr int kFunctionNameRole = Qt::UserRole + 1;

    // Loads `fileName` from `folder` and binds its entry points. Throws a translated text, HTML
    // ready for the log, when the library cannot be loaded or is no valid plug-in; nothing of the
    // library stays loaded then.
    Plugin(const QString& folder, const QString& fileName);
    ~Plugin() override;

    const _plugin_infos& get_infos() const { return *infos; }
    const QList<_plugin_fct>& get_functions() const { return *functions; }
    QTranslator* get_translator() const { return translator; }

    // A new widget of the function named `functionName`, owned by the caller. Throws a translated
    // text when the plug-in has no such function or its factory fails.
    PluginWidget* get_widget(const QString& functionName) const;

private:
    void bind(const QString& fileName);
    void add_function_rows();
    void release_library();
    void* entry_point(const QByteArray& decoratedName) const;
    static QString invalid_plugin_text(const QString& fileName);
    QString invalid_function_text(const QString& functionName) const;

    tarvo::platform::LibraryHandle module = nullptr;
    QTranslator* translator = nullptr;
    _plugin_infos* infos = nullptr;
    QList<_plugin_fct>* functions = nullptr;
};
