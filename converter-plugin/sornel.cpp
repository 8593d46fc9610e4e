// The entry points of the Tarvo-Sornel plug-in and its module-level objects, which live as long
// as the library stays loaded.
#include "QXF2SWFWidget.h"
#include "SWF2QXFWidget.h"
#include "Sornelclass.h"
#include "plugin_entry_points.h"
#include "sornel_module.h"

#include <QLocale>
#include <QTranslator>

namespace {

// Made on first use rather than when the library is loaded, so that the pixmaps they hold never
// come before the application object; they are destroyed when the library is unloaded.
_plugin_infos& moduleInformations() {
    static _plugin_infos infos;
    return infos;
}

QList<_plugin_fct>& moduleFunctions() {
    static QList<_plugin_fct> list;
    return list;
}

QTranslator& moduleTranslator() {
    static QTranslator languageTranslator;
    return languageTranslator;
}

} // namespace

TARVO_PLUGIN_FACTORY(function_qxf_2_swf);
TARVO_PLUGIN_FACTORY(function_swf_2_qxf);

QString sornel::pluginName() {
    return moduleInformations().name;
}

QTranslator* get_translator() {
    // Without a translation for the system's language the translator stays empty.
    QTranslator& language = moduleTranslator();
    (void)language.load(QStringLiteral(":/sornel/lang_") + QLocale::system().name().left(2));
    return &language;
}

_plugin_infos* get_informations() {
    _plugin_infos& informations = moduleInformations();
    informations.name = Sornelclass::tr("SWF/QXF Converter");
    informations.version = QStringLiteral("0.0.1");
    informations.icon = QPixmap(QStringLiteral(":/sornel/main.png"));
    informations.author = QStringLiteral("Kestrove");
    informations.url = QStringLiteral("<a href=\"%1\">%1</a>").arg(QStringLiteral(SORNEL_URL));
    informations.description =
        Sornelclass::tr("Function included:<UL style=\"margin: 0px;\"><LI>Convert a QXF format "
                        "file to a SWF format file.</LI><LI>Convert a SWF format file to a QXF "
                        "format file.</LI></UL>");
    return &informations;
}

QList<_plugin_fct>* get_functions() {
    QList<_plugin_fct>& functions = moduleFunctions();
    functions.append({Sornelclass::tr("QXF to SWF"), QPixmap(QStringLiteral(":/sornel/swf.png")),
                      QStringLiteral("function_qxf_2_swf")});
    functions.append({Sornelclass::tr("SWF to QXF"), QPixmap(QStringLiteral(":/sornel/qxf.png")),
                      QStringLiteral("function_swf_2_qxf")});
    return &functions;
}

PluginWidget* function_qxf_2_swf() {
    return new QXF2SWFWidget(nullptr, {});
}

PluginWidget* function_swf_2_qxf() {
    return new SWF2QXFWidget(nullptr, {});
}
