// CSWFOutput: construction, the output version and the geometry forwards.
#include "CSWFOutput.h"

#include "records/output_scope.h"

// Output starts at version 8 until SetOutputVersion changes it; WritePlaceObjectTag passes this
// version on to WriteActions.
CSWFOutput::CSWFOutput() : outputVersion_(8) {
    InitBits();
}

CSWFOutput::~CSWFOutput() {
    ResetBuffer();
}

void CSWFOutput::SetOutputVersion(uint8_t version) {
    outputVersion_ = version;
}

uint8_t CSWFOutput::GetOutputVersion() {
    return outputVersion_;
}

// Trace discards its message and its arguments.
void CSWFOutput::Trace(const wchar_t*, ...) {}

int CSWFOutput::WriteRect(_VyRect* rect) {
    return CBitStreamBase::WriteRect(rect);
}

int CSWFOutput::WriteRect(_VyRect* rect, float factor) {
    return CBitStreamBase::WriteRect(rect, factor);
}

int CSWFOutput::WriteRect(std::vector<unsigned char>* output, _VyRect* rect) {
    // The scope sends this one write into output and selects the object's own buffer again when it
    // ends, the same pattern used by each overload that takes a leading vector.
    OutputScope scope(this, output);
    return WriteRect(rect);
}

void CSWFOutput::WriteMatrix(_VyMatrix* matrix) {
    CBitStreamBase::WriteMatrix(matrix);
}

void CSWFOutput::WriteMatrix(std::vector<unsigned char>* output, _VyMatrix* matrix) {
    OutputScope scope(this, output);
    WriteMatrix(matrix);
}

int CSWFOutput::WriteCXform(_VyCxform* cxform, uint16_t tagCode) {
    return CBitStreamBase::WriteCXform(cxform, tagCode);
}

int CSWFOutput::WriteCXform(std::vector<unsigned char>* output, _VyCxform* cxform,
                            uint16_t tagCode) {
    OutputScope scope(this, output);
    return WriteCXform(cxform, tagCode);
}

void CSWFOutput::WriteString(const char* s) {
    CBitStreamBase::WriteString(s);
}

void CSWFOutput::WriteString(std::vector<unsigned char>* output, const char* s) {
    OutputScope scope(this, output);
    WriteString(s);
}
