// The HTML forms of log lines that the host and every plug-in write.
#include "log_line_html.h"

namespace tarvo::plugin_api {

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

QString prefixedLine(const QString& name, const QString& text) {
    return QStringLiteral("<B>%1:</B> %2").arg(name.toHtmlEscaped(), text);
}

} // namespace tarvo::plugin_api
