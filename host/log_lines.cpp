/*
 * Wraps a log fragment in a font element that styles it by level: green for success, bold orange
 * for a warning, bold red for an error. The text is inserted unescaped, so callers escape what
 * must show as text.
 */
#include "log_lines.h"

namespace tarvo::host {

QString successLine(const QString& text) {
    return QStringLiteral("<font style=\"color:green;\">") + text + QStringLiteral("</font>");
}

QString warningLine(const QString& text) {
    return QStringLiteral("<font style=\"color:orange; font-weight:bold\">") + text +
           QStringLiteral("</font>");
}

QString errorLine(const QString& text) {
    return QStringLiteral("<font style=\"color:red; font-weight:bold\">") + text +
           QStringLiteral("</font>");
}

} // namespace tarvo::host
