#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>

#include <memory>

class Plugin;
class PluginWidget;
class QModelIndex;
class QStandardItemModel;
class QStackedLayout;

namespace Ui {
class TarvoClass;
}

// The host's main window: the plug-in tree, the page area that shows either the info pane or the
// page of the chosen function, and the log.
class Tarvo : public QMainWindow {
    Q_OBJECT

public:
    // `programFolder` holds the plugins/ folder that the window loads its plug-ins from.
    explicit Tarvo(const QString& programFolder, QWidget* parent = nullptr,
                   Qt::WindowFlags flags = {});
    ~Tarvo() override;

private slots:
    void s_about();
    void s_exit();
    void s_reload_plugins();
    void s_select_plugin(const QModelIndex& index);
    void s_message(const QString& text);

private:
    void write_output(const QString& fragment);

    void hide_plugin_text();
    void show_plugin_text();
    void show_about();
    void show_plugin_infos(const Plugin& plugin);
    void show_plugin_function(const Plugin& plugin, const QString& functionName);
    void set_plugin_widget(PluginWidget* widget);
    void remove_plugin_widget();

    void load_plugins();
    void load_plugin(QStandardItemModel& model, const QString& folder, const QString& fileName);
    void install_model(std::unique_ptr<QStandardItemModel> model);
    void discard_model(std::unique_ptr<QStandardItemModel> model, int loadedBefore);
    void unload_plugins();
    void release_plugins();
    Plugin* loaded_plugin_of(const QModelIndex& index) const;

    QList<Plugin*> plugins;
    std::unique_ptr<Ui::TarvoClass> ui;
    PluginWidget* current_widget = nullptr;
    QStackedLayout* pages = nullptr;
    std::unique_ptr<QStandardItemModel> tree_model;
    QString plugin_folder;
};
