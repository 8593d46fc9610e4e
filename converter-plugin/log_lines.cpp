/*
 * Wraps log text in the HTML of the log: green for success, bold red for errors, and a bold name
 * before a line.
 */
#include "log_lines.h"

namespace sornel {

QString successLine(const QString& text) {
    return QStringLiteral("<font style=\"color:green;\">") + text + QStringLiteral("</font>");
}

QString errorLine(const QString& text) {
    return QStringLiteral("<font style=\"color:red; font-weight:bold\">") + text +
           QStringLiteral("</font>");
}

// Only the name is escaped, because the text may already be one of the coloured lines made above.
QString prefixedLine(const QString& name, const QString& text) {
    return QStringLiteral("<B>%1:</B> %2").arg(name.toHtmlEscaped(), text);
}

} // namespace sornel
