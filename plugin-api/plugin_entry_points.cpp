/*
 * Builds an entry's exported name: get_functions, 13 bytes, gives _Z13get_functionsv.
 */
#include "plugin_entry_points.h"

namespace tarvo::plugin_api {

QByteArray decoratedEntryName(const QString& baseName) {
    const QByteArray name = baseName.toUtf8();
    return "_Z" + QByteArray::number(name.size()) + name + "v";
}

} // namespace tarvo::plugin_api
