#pragma once

// The input of the document call target: byte 0 the output form of the write that ends each
// run (a multiple of 5 plus 0 SWF, 1 compressed SWF, 2 QXF, 3 compressed QXF, 4 QXF with a post
// area), then calls of four bytes each: the call (taken modulo kCallCount), then three argument
// bytes a, b and c, read as each call says. The seed maker writes its seeds with these codes.

#include <cstdint>

namespace tarvo::fuzz::document_calls {

// "Timeline" picks the main movie or one of the open clips (argument modulo one more than the
// number of open clips, 0 the main movie); "shape", "clip" and "button" pick one of those the
// calls started and have not finished.
enum CallCode : uint8_t {
    kStartClip,         // StartMovieClip
    kEndClip,           // a clip; b bit 0 place, bit 1 with a matrix; c the matrix
    kShowFrame,         // a timeline; b: one or two frames
    kRemovePlacements,  // AddRemoveTags: a timeline; b bit 0 RemoveObject, bits 1-2 the first;
                        // c modulo 5 the last plus one (0 to the end), bit 7 erase
    kRemoveAtDepth,     // a timeline; b bit 0 AddRemoveTag of a character, else AddRemoveTag2;
                        // c the depth, bit 7 updateDisplay
    kUpdateMatrix,      // a timeline and depth; b bit 0 with a character; c the matrix
    kFrameLabel,        // a timeline; b the label
    kAction,            // DoAction: a timeline; b bit 0 a GetURL, else a stop
    kExportName,        // AddExportAssets: a the character; b the name
    kStartShape,        // a bit 0 twips form, bit 1 no line; b line width; c colour
    kDraw,              // a shape; b the figure; c the point
    kStyle,             // a shape; b the style; c colour or style indexes
    kWriteShape,        // a shape; b timeline; c bit 0 place, 1-2 depth, 3-4 which write
    kMaskShape,         // AddMaskShape: a timeline; b width; c colour
    kAddImage,          // a bit 0 PNG, bit 1 alpha; b timeline; c bit 0 place, bit 1 half
                        // scale, bits 2-7 alignment and point
    kReplaceImage,      // a an image of the movie; b bit 0 PNG; c bit 0 loaded, bit 1 shapes
    kAddButton,         // a timeline; b the form and the character; c states and matrix
    kDefineButtonShape, // a button; b the character; c states
    kEndButton,         // a button; c the matrix
    kAddSound,          // a bit 0 from the WAV file, else its samples; b frame; c bit 0 ADPCM
    kStreamHead,        // AddSoundStreamHead of the MP3 file; a the start
    kStreamBlock,       // AddSoundStreamBlock
    kTextField,         // AddTextField: b bit 0 colour, bits 1-3 maximum length
    kMerge,             // a the authored movie, the base movie or the last SWF movie written;
                        // b AddFile, AddFileAsSubSprite, AddFileAsSpriteWithAction
    kRemoveCharacter,   // RemoveRealTag: a the character; b removeExport; c skipControls
    kRemoveType,        // RemoveRealTagByType: a the list and code; b bit 0 URL prefix
    kWrite,             // a the output form
    kCallCount
};

} // namespace tarvo::fuzz::document_calls
