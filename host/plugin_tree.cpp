// The plug-in side of the main window: loading and unloading the plug-ins, the plug-in tree and
// the function pages.
#include "Tarvo.h"

#include "Plugin.h"
#include "PluginWidget.h"
#include "log_lines.h"
#include "ui_Tarvo.h"

#include <QDir>
#include <QStackedLayout>
#include <QStandardItemModel>

using namespace tarvo::host;

void Tarvo::load_plugins() {
    // The rows are built in a model of their own, which replaces the tree's model only when the
    // scan finishes; on failure the tree keeps the model it has.
    auto model = std::make_unique<QStandardItemModel>();
    write_output(tr("Loading plugins..."));
    // The records appended by this scan start at this index, and discard_model needs it to drop
    // them.
    const int loadedBefore = plugins.size();
    try {
        const QDir folder(plugin_folder);
        if (!folder.exists())
            throw tr("Plugin directory not found.");
        // Folders and files alike: an entry that is no library is reported like a broken one.
        const QStringList entries =
            folder.entryList({QStringLiteral("*.so")}, QDir::AllEntries | QDir::NoDotAndDotDot,
                             QDir::Name | QDir::IgnoreCase);
        // Only names ending in .so are taken, in name order ignoring case, so A.so comes before
        // b.so; a failing entry is only logged inside load_plugin, so the others still load.
        for (const QString& entry : entries)
            load_plugin(*model, plugin_folder, entry);
        install_model(std::move(model));
    } catch (const QString& text) {
        discard_model(std::move(model), loadedBefore);
        write_output(errorLine(text));
    } catch (...) {
        discard_model(std::move(model), loadedBefore);
        write_output(errorLine(tr("Unknown error!")));
    }
    // The closing line is written after success and failure alike.
    write_output(tr("Loading plugins: Done."));
}

void Tarvo::load_plugin(QStandardItemModel& model, const QString& folder, const QString& fileName) {
    std::unique_ptr<Plugin> plugin;
    try {
        // The unique_ptr owns the record until the model takes it, so a throw leaves nothing to
        // clean up here.
        plugin = std::make_unique<Plugin>(folder, fileName);
    } catch (const QString& text) {
        write_output(warningLine(text));
        return;
    }
    model.appendRow(plugin.get());
    // appendRow makes the record a top-level row of the model; the list then keeps a plain pointer
    // to the same object.
    plugins.append(plugin.release());
    // The file name is escaped, so a name such as "<i>a&amp;b<i>.so" is logged exactly as written.
    write_output(successLine(tr("The plugin <B>%1</B> is loaded.").arg(fileName.toHtmlEscaped())));
}

void Tarvo::install_model(std::unique_ptr<QStandardItemModel> model) {
    // The view switches to the new model before the move assignment destroys the old one, so the
    // view never points at a deleted model.
    ui->treePlugin->setModel(model.get());
    tree_model = std::move(model);
    // Expanding shows every function row under its plug-in.
    ui->treePlugin->expandAll();
}

// The rows of the discarded model are the plug-ins loaded into it; releasing it unloads them, so
// they leave the list too.
void Tarvo::discard_model(std::unique_ptr<QStandardItemModel> model, int loadedBefore) {
    model.reset();
    // For example, with 2 records loaded before the scan and 3 added by it, deleting the model
    // destroys those 3, and list entries 2 to 4 are erased.
    plugins.erase(plugins.begin() + loadedBefore, plugins.end());
}

void Tarvo::unload_plugins() {
    // show_about removes the function page while its library is still loaded.
    show_about();
    write_output(tr("Unloading plugins..."));
    release_plugins();
    write_output(tr("Unloading plugins: Done."));
}

void Tarvo::release_plugins() {
    while (!plugins.isEmpty()) {
        Plugin* plugin = plugins.first();
        // Taking the row out first means the model no longer holds the record, so the delete below
        // is its only deletion; a record outside the tree's model is simply deleted.
        if (tree_model && plugin->model() == tree_model.get())
            tree_model->takeRow(plugin->row());
        delete plugin;
        plugins.removeFirst();
    }
}

Plugin* Tarvo::loaded_plugin_of(const QModelIndex& index) const {
    if (!tree_model)
        return nullptr;
    QStandardItem* item = tree_model->itemFromIndex(index);
    if (!item)
        return nullptr;
    // Climbs to the top-level row, which is the Plugin record both for a plug-in row and for its
    // function rows.
    while (item->parent())
        item = item->parent();
    auto* plugin = dynamic_cast<Plugin*>(item);
    // The list check refuses the item of a record that is no longer loaded.
    return plugins.contains(plugin) ? plugin : nullptr;
}

void Tarvo::s_select_plugin(const QModelIndex& index) {
    try {
        const Plugin* plugin = loaded_plugin_of(index);
        if (!plugin)
            return;
        QStandardItem* item = tree_model->itemFromIndex(index);
        // The plug-in's own row shows its description; a function row opens the function named in
        // its kFunctionNameRole data, so two rows with the same name open the same function.
        if (item == plugin)
            show_plugin_infos(*plugin);
        else
            show_plugin_function(*plugin, item->data(Plugin::kFunctionNameRole).toString());
    } catch (...) {
        write_output(errorLine(tr("Unknown error!")));
    }
}

void Tarvo::show_plugin_function(const Plugin& plugin, const QString& functionName) {
    write_output(tr("Loading <B>%1</B> of <B>%2</B>...")
                     .arg(functionName.toHtmlEscaped(), plugin.get_infos().name.toHtmlEscaped()));
    try {
        // The new page exists before the old one goes, so a failed creation keeps the old one.
        PluginWidget* widget = plugin.get_widget(functionName);
        hide_plugin_text();
        // set_plugin_widget removes the old page first, so the stack is empty when the new page is
        // added, and the layout makes that page current.
        set_plugin_widget(widget);
        pages->addWidget(widget);
        write_output(successLine(tr("Done.")));
    } catch (const QString& text) {
        write_output(errorLine(text));
    } catch (...) {
        write_output(errorLine(tr("Unknown error!")));
    }
}

void Tarvo::set_plugin_widget(PluginWidget* widget) {
    remove_plugin_widget();
    current_widget = widget;
    // This string-based connection is resolved by signal name at run time, and each text the page
    // emits goes straight into the log.
    connect(current_widget, SIGNAL(message(QString)), this, SLOT(s_message(QString)));
}

void Tarvo::remove_plugin_widget() {
    if (!current_widget)
        return;
    // Disconnects, takes the page out of the stack and deletes it; nulling the pointer makes a
    // second call do nothing.
    disconnect(current_widget, SIGNAL(message(QString)), this, SLOT(s_message(QString)));
    pages->removeWidget(current_widget);
    delete current_widget;
    current_widget = nullptr;
}
