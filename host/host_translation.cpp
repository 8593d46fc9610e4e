/*
 * Loads the host's translation and Qt's translation for the system language, which is the locale
 * name's first two letters; for example, de_DE gives de.
 */
#include "host_translation.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tarvo::host {

namespace {

QString systemLanguage() {
    return QLocale::system().name().left(2);
}

} // namespace

bool loadHostTranslation(QTranslator& translator) {
    return translator.load(QStringLiteral(":/tarvo_") + systemLanguage());
}

bool loadQtTranslation(QTranslator& translator) {
    return translator.load(QStringLiteral("qtbase_") + systemLanguage(),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

} // namespace tarvo::host
