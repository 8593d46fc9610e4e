#include "host_translation.h"

#include <QLocale>
#include <QTranslator>

namespace tarvo::host {

bool loadHostTranslation(QTranslator& translator) {
    return translator.load(QStringLiteral(":/tarvo_") + QLocale::system().name().left(2));
}

} // namespace tarvo::host
