/*
 * Loads a plug-in library from a folder and shows it as a non-editable item whose child rows are
 * its functions. Construction resolves three decorated entry points, installs the plug-in's
 * translator, then reads its information record and function records; any failure frees the
 * library before a translated error text is thrown. get_widget finds a function record by name,
 * resolves that record's factory entry and turns a failing or empty factory into an error. Errors
 * are QStrings with HTML-escaped names.
 */
#include "Plugin.h"

#include "PluginWidget.h"
#include "plugin_entry_points.h"
#include "product.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTranslator>

#include <algorithm>
#include <optional>

using namespace tarvo::plugin_api;

namespace {

// A missing symbol stays null after the cast, so callers test the result rather than the lookup.
template <typename Entry> Entry as_entry(void* symbol) {
    return reinterpret_cast<Entry>(symbol);
}

} // namespace

Plugin::Plugin(const QString& folder, const QString& fileName) {
    const QString path = QDir(folder).filePath(fileName);
    module = tarvo::platform::openLibrary(QFile::encodeName(path).toStdString());
    if (!module)
        throw tr("The plugin <I>%1</I> can't be loaded!").arg(fileName.toHtmlEscaped());
    // A text thrown by the plug-in, and the exception object that carries it, may live in the
    // library's own memory: the handler ends and the text is copied out before the library goes.
    std::optional<QString> failure;
    try {
        bind(fileName);
    } catch (const QString& text) {
        // Building from constData and size copies the characters, so the new string shares no
        // buffer with the library's string.
        failure = QString(text.constData(), text.size());
    } catch (...) {
        // Any other exception type is reported as the general invalid-plugin text.
        failure = invalid_plugin_text(fileName);
    }
    if (failure) {
        release_library();
        throw *failure;
    }
}

// A throwing constructor never reaches this destructor, which is why the constructor releases the
// library itself on failure.
Plugin::~Plugin() {
    release_library();
}

void Plugin::bind(const QString& fileName) {
    // All three are looked up before any is called: a library that lacks one runs no code of it.
    auto getTranslator =
        as_entry<GetTranslatorEntry>(entry_point(decoratedEntryName(kGetTranslator)));
    auto getInformations =
        as_entry<GetInformationsEntry>(entry_point(decoratedEntryName(kGetInformations)));
    auto getFunctions = as_entry<GetFunctionsEntry>(entry_point(decoratedEntryName(kGetFunctions)));
    if (!getTranslator || !getInformations || !getFunctions)
        throw invalid_plugin_text(fileName);

    // The translator goes in first, so that the description and the function names come out in
    // the plug-in's translation.
    translator = getTranslator();
    if (translator)
        QCoreApplication::installTranslator(translator);
    infos = getInformations();
    functions = getFunctions();
    // The translator may be missing, but a plug-in without information or function records is
    // rejected.
    if (!infos || !functions)
        throw invalid_plugin_text(fileName);

    setIcon(infos->icon);
    setText(infos->name);
    setEditable(false);
    add_function_rows();
}

void Plugin::add_function_rows() {
    // Each row keeps the function name under kFunctionNameRole, the name get_widget later searches
    // for.
    for (const _plugin_fct& record : *functions) {
        auto* row = new QStandardItem(QIcon(record.icon), record.name);
        row->setData(record.name, kFunctionNameRole);
        row->setEditable(false);
        appendRow(row);
    }
}

// The translator came from the library, so it leaves the application before the library is freed;
// the pointers taken from the library are cleared with it.
void Plugin::release_library() {
    if (translator)
        QCoreApplication::removeTranslator(translator);
    translator = nullptr;
    infos = nullptr;
    functions = nullptr;
    tarvo::platform::freeLibrary(module);
    module = nullptr;
}

void* Plugin::entry_point(const QByteArray& decoratedName) const {
    return tarvo::platform::lookUpSymbol(module, decoratedName.constData());
}

PluginWidget* Plugin::get_widget(const QString& functionName) const {
    const auto record = std::find_if(functions->cbegin(), functions->cend(),
                                     [&](const _plugin_fct& f) { return f.name == functionName; });
    if (record == functions->cend())
        throw tr("The function <I>%1</I> of <I>%2</I> doesn't exist!")
            .arg(functionName.toHtmlEscaped(), infos->name.toHtmlEscaped());

    // The factory is looked up by the record's function field, not by its display name.
    auto factory = as_entry<FactoryEntry>(entry_point(decoratedEntryName(record->function)));
    if (!factory)
        throw invalid_function_text(functionName);
    PluginWidget* widget = nullptr;
    // An exception from the plug-in's factory is replaced by the host's own invalid-function text.
    try {
        widget = factory();
    } catch (...) {
        throw invalid_function_text(functionName);
    }
    if (!widget)
        throw invalid_function_text(functionName);
    return widget;
}

QString Plugin::invalid_plugin_text(const QString& fileName) {
    return tr("The plugin <I>%1</I> is an invalid %2 plugin!")
        .arg(fileName.toHtmlEscaped(), tarvo::host::kProductName);
}

// Reads infos->name, so it is only called while the information record is bound.
QString Plugin::invalid_function_text(const QString& functionName) const {
    return tr("The function <I>%1</I> of <I>%2</I> is an invalid function!")
        .arg(functionName.toHtmlEscaped(), infos->name.toHtmlEscaped());
}
