#pragma once

#include <QString>

// The HTML forms of log lines, the same in the host and in every plug-in. The texts are HTML by
// design; whatever a caller places into them as an argument (a file or function name, an
// exception's text) is escaped before it gets there.
namespace tarvo::plugin_api {

QString successLine(const QString& text);
QString warningLine(const QString& text);
QString errorLine(const QString& text);
// "<B>name:</B> text", the form in which a plug-in's page passes a line on to the host.
QString prefixedLine(const QString& name, const QString& text);

} // namespace tarvo::plugin_api
