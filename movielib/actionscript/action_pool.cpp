// CPool: the decompiler's copy of a ConstantPool action's strings.

#include "actionscript/action_pool.h"

CPool::~CPool() {
    Clear();
}

unsigned CPool::Init(unsigned n) {
    if (strings)
        return 0;
    // No room is reserved: the count comes from the block, the strings may not.
    strings.emplace();
    capacity = n;
    count = 0;
    return n;
}

const char* CPool::Get(unsigned index) const {
    if (!strings || index >= count)
        return nullptr;
    return (*strings)[index].c_str();
}

std::string_view CPool::View(unsigned index) const {
    if (!strings || index >= count)
        return {};
    return (*strings)[index];
}

unsigned CPool::Add(std::string_view s) {
    if (!strings || count >= capacity)
        return 0;
    strings->emplace_back(s);
    return ++count;
}

unsigned CPool::Clear() {
    strings.reset();
    capacity = 0;
    count = 0;
    return 0;
}
