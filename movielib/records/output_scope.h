#pragma once

// OutputScope: a lent output vector for the length of one writer call.

#include "CBitStreamBase.h"

#include <vector>

// Selects a lent vector for one call and the object's own vector again afterwards: the contract
// of the writer overloads that take a leading vector.
class OutputScope {
public:
    OutputScope(CBitStreamBase* stream, std::vector<unsigned char>* output) : stream_(stream) {
        stream_->setOutputBuffer(output);
    }
    ~OutputScope() { stream_->setOutputBuffer(nullptr); }
    OutputScope(const OutputScope&) = delete;
    OutputScope& operator=(const OutputScope&) = delete;

private:
    CBitStreamBase* stream_;
};
