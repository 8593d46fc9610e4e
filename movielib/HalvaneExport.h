#pragma once

// Marks the classes that HalvaneLib exports; everything else in the library stays hidden.
#define HALVANE_API __attribute__((visibility("default")))
