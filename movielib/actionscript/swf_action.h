#pragma once

// CSWFAction: reads DoAction bodies and rewrites simple keyword scripts as actions.

#include "CSWFInput.h"
#include "SWFPlacementRecords.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// An ActionScript snippet while a movie is authored: its script text and the action bytes
// compiled from it. Only the stop and play statements compile; every other script compiles to
// nothing.
class CSWFAction : public CSWFInput {
public:
    CSWFAction() = default;
    CSWFAction(const CSWFAction&) = delete;
    CSWFAction& operator=(const CSWFAction&) = delete;
    ~CSWFAction() override;

    void SetScript(const char* s);
    // The rest of the stream becomes the script: the whole file when it can seek to its start,
    // else what a pipe still yields. Null, and no script, when reading fails. Not closed.
    char* LoadScript(FILE* file);
    void FreeScript();
    void FreeCompiled();

    // The action bytes of a script into a new malloc block at *out and their count; 0 and *out
    // untouched for a script that compiles to nothing. The version is not used.
    static unsigned Compile(const char* text, unsigned version, unsigned char** out);
    unsigned CompileScript(unsigned version);
    uint8_t* GetCompiled(unsigned* length);

    // Items are malloc blocks; their ownership bits say which of code and script they free.
    static unsigned CompileItem(SWFASCodeItem_s* item, unsigned version);
    static void FreeItemStrings(SWFASCodeItem_s* item);
    static void FreeItem(SWFASCodeItem_s* item);
    // Frees the items and the vector, which was made with new.
    static void FreeItemList(std::vector<SWFASCodeItem_s*>* list);

private:
    uint8_t* code_ = nullptr;
    uint32_t length_ = 0;
    char* script_ = nullptr;
};
