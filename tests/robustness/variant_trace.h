#pragma once

// Names the variant under test when the program dies on it (a sanitizer report, a crash), since
// a failure message cannot be printed from a dead test.

#include <string>

namespace robustness {

class VariantTrace {
public:
    explicit VariantTrace(const std::string& name);
    ~VariantTrace();
    VariantTrace(const VariantTrace&) = delete;
    VariantTrace& operator=(const VariantTrace&) = delete;
};

} // namespace robustness
