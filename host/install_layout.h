#pragma once

#include <QLatin1String>

// The folders beside the program, as the installation lays them out.
namespace tarvo::host {

inline constexpr QLatin1String kPluginFolder(TARVO_PLUGIN_DIR);
inline constexpr QLatin1String kExtensionFolder(TARVO_EXTENSION_DIR);

} // namespace tarvo::host
