#pragma once

// Records of a movie's content description: library version and module information.

#include <cstdint>
#include <ctime>
#include <vector>

// A library version: also the body of QXF tag 800 (required library version).
struct lib_version_s {
    uint8_t major;
    uint8_t minor;
    uint16_t build;
};

// One module of a content description.
struct module_info_s {
    char* name; // heap string
    lib_version_s version;
};

// The content description that a movie carries in its Metadata tag. Strings are heap blocks
// owned by the document; releaseTime holds the calendar month 1 to 12 in tm_mon.
struct contents_info_s {
    char* project;
    char* model;
    char* author;
    tm* releaseTime;
    char* applicationName;
    lib_version_s applicationVersion;
    std::vector<module_info_s*>* modules;
    uint8_t modulesParsed;
};

// One content-identifier record; the first of the document's list becomes QXF tag 700.
struct cidInfo_s {
    uint8_t flag;
    char text[128]; // NUL-terminated
    char id[36];    // NUL-padded; no terminator when all 36 characters are used
};
