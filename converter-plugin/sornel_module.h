#pragma once

#include <QString>

namespace sornel {

// The plug-in's display name as its description last gave it: the prefix of its pages' log lines.
QString pluginName();

} // namespace sornel
