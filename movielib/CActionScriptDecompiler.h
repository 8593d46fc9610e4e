#pragma once

// CActionScriptDecompiler: ActionScript statements and module details rebuilt from action blocks.

#include <cstddef>
#include <cstdio>

#include "CSWFInput.h"
#include "HalvaneExport.h"

// Rebuilds ActionScript statements from one SWF action block, writes them with a running
// commentary to an optional trace file, and captures the project and module information that a
// script assigns: project name and model, application author, name and version, module name and
// version. Every value is evaluated as text when it is pushed; actions combine texts. The
// inherited reader walks the block.
class HALVANE_API CActionScriptDecompiler : public CSWFInput {
public:
    // Room that GetActionName needs in its output.
    static constexpr size_t kActionNameSize = 16;

    CActionScriptDecompiler();
    CActionScriptDecompiler(const CActionScriptDecompiler& other);
    CActionScriptDecompiler& operator=(const CActionScriptDecompiler& other);
    virtual ~CActionScriptDecompiler();

    // The trace file of the commentary; null turns it off.
    void SetWriteFilePtr(FILE* f);

    // Decompiles the block. The seven outputs start null; each that the script assigns becomes a
    // calloc block that the caller frees. *error is 0, or 2 when blocks nest too deep (the
    // information captured until then stays). Always returns 1.
    unsigned int DecompileAction(unsigned char* actions, unsigned int length, char** projectName,
                                 char** projectModel, char** applicationAuthor,
                                 char** applicationName, char** applicationVersion,
                                 char** moduleName, char** moduleVersion, unsigned int* error);

    // Stores a copy of value in the output that the variable or member name stands for. Returns
    // 1 when the name is one of the known keys (SIGNATURE is known and stored nowhere), else 0.
    unsigned char CheckModuleInfo(const char* name, const char* value, char** projectName,
                                  char** projectModel, char** applicationAuthor,
                                  char** applicationName, char** applicationVersion,
                                  char** moduleName, char** moduleVersion);

    // Frees *out and stores a calloc copy of src (of at most n characters for StrDup2). Return
    // the length stored; StrDup returns 0 when out is null.
    int StrDup(const char* src, char** out);
    int StrDup2(const char* src, int n, char** out);

    const char* GetTypeName(unsigned char flag);
    // Writes the action's name into out (kActionNameSize bytes) and returns 1, or writes the
    // code as "0x%02X (%c)" and returns 0 for a code without a name.
    unsigned char GetActionName(unsigned char code, char* out);

    // Kept for the library's interface; they decode nothing.
    unsigned int DecompileAction2(unsigned char* actions, unsigned int length);
    unsigned int DoActionPush(unsigned char* actions);

private:
    FILE* trace;
};
