#pragma once

#include "plugin_records.h"

#include <QByteArray>
#include <QList>
#include <QString>

class PluginWidget;
class QTranslator;

// Marks a plug-in's entry points for export; everything else in a plug-in stays hidden.
#define TARVO_PLUGIN_EXPORT __attribute__((visibility("default")))

// The three entry points that every plug-in library exports, with C++ linkage. The host finds
// them, and each function's factory, by the names under which the compiler exports them.
TARVO_PLUGIN_EXPORT QTranslator* get_translator();
TARVO_PLUGIN_EXPORT _plugin_infos* get_informations();
TARVO_PLUGIN_EXPORT QList<_plugin_fct>* get_functions();

// Declares a factory entry point, named by a function record's `function` field, that creates a
// new widget with parent null and window flags 0.
#define TARVO_PLUGIN_FACTORY(name) TARVO_PLUGIN_EXPORT PluginWidget* name()

namespace tarvo::plugin_api {

using GetTranslatorEntry = QTranslator* (*)();
using GetInformationsEntry = _plugin_infos* (*)();
using GetFunctionsEntry = QList<_plugin_fct>* (*)();
using FactoryEntry = PluginWidget* (*)();

inline constexpr char kGetTranslator[] = "get_translator";
inline constexpr char kGetInformations[] = "get_informations";
inline constexpr char kGetFunctions[] = "get_functions";

// The exported name of a function of the global namespace that takes no arguments, as the
// Itanium C++ ABI forms it: "_Z", the length of the name, the name, and "v" for the empty
// parameter list (the result type is not part of a plain function's name).
QByteArray decoratedEntryName(const QString& baseName);

} // namespace tarvo::plugin_api
