#pragma once

// The host's log lines take the forms that every plug-in's lines take.
#include "log_line_html.h"

namespace tarvo::host {

using tarvo::plugin_api::errorLine;
using tarvo::plugin_api::successLine;
using tarvo::plugin_api::warningLine;

} // namespace tarvo::host
