#pragma once

#include <QLatin1String>

// The host's own identity, shown in its title, its log banner and its about page.
namespace tarvo::host {

inline constexpr QLatin1String kProductName("Tarvo");
inline constexpr QLatin1String kProductVersion("0.0.2");
inline constexpr QLatin1String kProductMaker("Kestrove");

} // namespace tarvo::host
