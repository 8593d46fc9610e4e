#pragma once

// The plug-in's log lines take the forms that the host's lines take.
#include "log_line_html.h"

namespace sornel {

using tarvo::plugin_api::errorLine;
using tarvo::plugin_api::prefixedLine;
using tarvo::plugin_api::successLine;

} // namespace sornel
