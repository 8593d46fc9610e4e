#pragma once

#include <QString>

// The HTML forms of the log's lines. The texts are HTML by design; whatever a caller places into
// them as an argument (a file or function name) is escaped before it gets there.
namespace tarvo::host {

QString successLine(const QString& text);
QString warningLine(const QString& text);
QString errorLine(const QString& text);

} // namespace tarvo::host
