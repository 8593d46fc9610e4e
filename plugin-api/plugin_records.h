#pragma once

#include <QPixmap>
#include <QString>

// The description of one plug-in, returned by its get_informations entry point. The plug-in owns
// it for as long as its library is loaded; the host only reads it.
struct _plugin_infos {
    QString name;        // display name: tree row, info page, prefix of the pages' log lines
    QString version;     // shown on the info page
    QPixmap icon;        // tree row and the floating image of the info page
    QString author;      // shown on the info page
    QString url;         // rich text (an HTML anchor), shown unchanged
    QString description; // rich text, shown under the info page's heading
};

// One function offered by a plug-in; get_functions returns a list of them.
struct _plugin_fct {
    QString name;     // text of the function's tree row and the key the host finds it by
    QPixmap icon;     // icon of the function's tree row
    QString function; // base name of the factory entry point that creates the function's widget
};
