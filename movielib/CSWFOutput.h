#pragma once

// CSWFOutput: writers of SWF record bodies.

#include "CBitStreamBase.h"
#include "HalvaneExport.h"
#include "SWFPlacementRecords.h"
#include "SWFRecords.h"

#include <cstdint>
#include <vector>

// Writes SWF record bodies into the current output. The output SWF version (8 unless set)
// chooses the record forms of the style and placement writers.
//
// The overloads that take a leading vector write into it for the one call and then select the
// object's own vector again.
class HALVANE_API CSWFOutput : public CBitStreamBase {
public:
    CSWFOutput();
    ~CSWFOutput() override;

    void SetOutputVersion(uint8_t version);
    uint8_t GetOutputVersion();

    static void Trace(const wchar_t* format, ...);

    // Geometry records.
    int WriteRect(_VyRect* rect);
    int WriteRect(_VyRect* rect, float factor);
    int WriteRect(std::vector<unsigned char>* output, _VyRect* rect);
    void WriteMatrix(_VyMatrix* matrix);
    virtual void WriteMatrix(std::vector<unsigned char>* output, _VyMatrix* matrix);
    int WriteCXform(_VyCxform* cxform, uint16_t tagCode);
    int WriteCXform(std::vector<unsigned char>* output, _VyCxform* cxform, uint16_t tagCode);
    void WriteString(const char* s);
    void WriteString(std::vector<unsigned char>* output, const char* s);

    // Styles, gradients and shape records of a DefineShape body; code is the shape tag code.
    // WriteFillStyle writes nothing and returns 0 for a fill the tag cannot hold: a focal
    // gradient outside DefineShape4, more gradient entries than the tag has room for, a fill
    // type that SWF does not define (with the gradient or bitmap bit or neither).
    int WriteFillStyle(SWFFillStyle_s* style, int code);
    int WriteFillStyle(std::vector<unsigned char>* output, SWFFillStyle_s* style, int code);
    void WriteGradient(SWFGradient_s* gradient, int code);
    void WriteGradient(std::vector<unsigned char>* output, SWFGradient_s* gradient, int code);
    void WriteLineStyle1(SWFLineStyle_s* style, int code);
    void WriteLineStyle1(std::vector<unsigned char>* output, SWFLineStyle_s* style, int code);
    void WriteLineStyle2(SWFLineStyle_s* style, int code);
    void WriteLineStyle2(std::vector<unsigned char>* output, SWFLineStyle_s* style, int code);
    void WriteFillStyles(std::vector<SWFFillStyle_s*>* styles, int count, int code);
    void WriteFillStyles(std::vector<unsigned char>* output, std::vector<SWFFillStyle_s*>* styles,
                         int count, int code);
    void WriteLineStyles(std::vector<SWFLineStyle_s*>* styles, int count, int code);
    void WriteLineStyles(std::vector<unsigned char>* output, std::vector<SWFLineStyle_s*>* styles,
                         int count, int code);
    void AddShapeStyleHeader(SWFShape_s* shape);
    // 0 and nothing written for the end record (a style change without flags), a record of no
    // known kind and a style change naming a fill or line style the shape does not have.
    uint8_t WriteShapeRecord(SWFShape_s* shape, ShapeRecord_s* record);

    // zlib streams of whole buffers into a new heap buffer that the caller frees.
    static unsigned CompressBuffer(uint8_t* src, int srcLength, uint8_t** out);
    // Compresses everything after the 8 header bytes of a movie; the header is not part of
    // the output.
    static unsigned compressAllBuffer(uint8_t* movie, int length, uint8_t unused, uint8_t** out);

    // Filters, clip actions and PlaceObject2/3 bodies (records/filters_write.cpp,
    // records/clip_actions.cpp, records/placements_write.cpp). A filter of an id SWF does not
    // define (0 to 7) is not written: WriteSWFFilter writes nothing for it, and WriteFilterList
    // writes nothing and returns 0 for a list that is empty or holds such a filter or a null.
    // A placement's clip actions take the form of the output version.
    void WriteSWFFilter(SWFFilter_s* filter);
    void WriteSWFFilter(std::vector<unsigned char>* output, SWFFilter_s* filter);
    uint8_t WriteFilterList(std::vector<SWFFilter_s*>* filters);
    void WriteDropShadowFilter(DropShadowFilter* filter);
    void WriteBlurFilter(BlurFilter* filter);
    void WriteGlowFilter(GlowFilter* filter);
    void WriteBevelFilter(BevelFilter* filter);
    void WriteGradientGlowFilter(GradientGlowFilter* filter);
    void WriteConvolutionFilter(ConvolutionFilter* filter);
    void WriteColorMatrixFilter(ColorMatrixFilter* filter);
    void WriteGradientBevelFilter(GradientBevelFilter* filter);
    void WriteGradientAsFilter(SWFGradient_s* gradient);
    uint8_t WriteAction(SWFASCodeItem_s* item, uint8_t version);
    unsigned WriteActions(SWFActionCompiledList_s* actions, int version); // 0 for no items
    static bool HasClipActions(const SWFActionCompiledList_s* actions);
    uint8_t* WritePlaceObjectTag(uint16_t code, uint16_t characterId, uint16_t depth,
                                 _VyMatrix* matrix, _VyCxform* colorTransform, uint8_t move,
                                 char* name, SWFActionCompiledList_s* actions, int ratio,
                                 int clipDepth, uint8_t cacheAsBitmap, uint8_t hasBlendMode,
                                 uint8_t hasFilters, uint8_t filterCount, SWFFilter_s* filters,
                                 uint8_t blendMode);
    uint8_t* WritePlaceObjectTag(std::vector<unsigned char>* output, uint16_t code,
                                 uint16_t characterId, uint16_t depth, _VyMatrix* matrix,
                                 _VyCxform* colorTransform, uint8_t move, char* name,
                                 SWFActionCompiledList_s* actions, int ratio, int clipDepth,
                                 uint8_t cacheAsBitmap, uint8_t hasBlendMode, uint8_t hasFilters,
                                 uint8_t filterCount, SWFFilter_s* filters, uint8_t blendMode);

private:
    // The fields of a fill style as they are, without asking whether the shape tag holds them:
    // the writers without a result (style lists, LINESTYLE2 fills) write what they are given.
    int WriteFillStyleFields(SWFFillStyle_s* style, int code);
    // A gradient as the fill style of the given type writes it: the focal point belongs to
    // a FOCALGRADIENT (type 0x13) of DefineShape4 only.
    void WriteGradientOfFill(SWFGradient_s* gradient, int code, uint8_t fillType);

    uint8_t outputVersion_;
};
