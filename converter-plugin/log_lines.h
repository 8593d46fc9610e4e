#pragma once

#include <QString>

// The HTML forms of the plug-in's log lines. The texts are HTML by design; whatever a caller
// places into them as an argument (a file name, an exception's text) is escaped before.
namespace sornel {

QString successLine(const QString& text);
QString errorLine(const QString& text);
// "<B>name:</B> text", the form in which a page passes a line on to the host.
QString prefixedLine(const QString& name, const QString& text);

} // namespace sornel
