// The document's construction, reset and accessors, and the layout that callers compile in.

#include "CHalvane.h"
#include "document_fixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

namespace {

using namespace document_test;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::movie;
using tarvo::test::tag;
using tarvo::test::u16le;

// Checked at compile time, so any code that tries to copy or copy-assign a document fails to
// build.
static_assert(!std::is_copy_constructible_v<CHalvane>, "a copy would share every owned object");
static_assert(!std::is_copy_assignable_v<CHalvane>, "a copy would share every owned object");

// The expected offsets fix the byte position of each field, and the gaps between them fix their
// widths: frameRect spans 4 to 20, which is 16 bytes, and the whole record is 88 bytes.
TEST(DocumentLifecycle, FileHeaderRecordKeepsItsInterfaceLayout) {
    EXPECT_EQ(offsetof(FlashFileHeader_s, version), 3u);
    EXPECT_EQ(offsetof(FlashFileHeader_s, frameRect), 4u);
    EXPECT_EQ(offsetof(FlashFileHeader_s, frameRate), 20u);
    EXPECT_EQ(offsetof(FlashFileHeader_s, frameCount), 22u);
    EXPECT_EQ(offsetof(FlashFileHeader_s, fileType), 26u);
    EXPECT_EQ(offsetof(FlashFileHeader_s, unicodeType), 31u);
    EXPECT_EQ(offsetof(FlashFileHeader_s, deviceBlock), 32u);
    EXPECT_EQ(offsetof(FlashFileHeader_s, fileLength), 80u);
    EXPECT_EQ(offsetof(FlashFileHeader_s, backgroundFlags), 85u);
    EXPECT_EQ(sizeof(FlashFileHeader_s), 88u);
}

// The data members in their interface order and widths: callers that reserve the document
// themselves and call its inline setters rely on this size.
struct InterfaceLayout : CSWFInput {
    // Pointer members are modelled as void* because only their width and alignment matter for the
    // size comparison.
    void* parser;
    void* swfSound;
    uint8_t bytes1[6];
    uint16_t words[6];
    uint32_t dwords1[4];
    double twipsFactor;
    tagRGB bgColor;
    uint8_t bytes2[2];
    uint32_t dwords2[6];
    uint8_t bytes3[3];
    // A real std::vector is used so its implementation-defined size counts exactly as it does in
    // the document.
    std::vector<char*> constantTable;
    FlashFileHeader_s headers[2];
    void* pointers1[24];
    uint32_t reserved3;
    void* pointers2[13];
    lib_version_s requiredLibVersion;
    void* pointers3[5];
    uint8_t statusFlag;
    void* statusCallback;
};

TEST(DocumentLifecycle, DataMembersKeepTheirInterfaceSize) {
    // Adding, removing or resizing a data member changes sizeof(CHalvane), and this fails before
    // any caller that reserves the document itself is affected.
    EXPECT_EQ(sizeof(CHalvane), sizeof(InterfaceLayout));
}

TEST(DocumentLifecycle, NewDocumentStartsEmptyWithItsDefaults) {
    CHalvane doc;
    EXPECT_EQ(doc.GetFrameCount(), 0);
    EXPECT_EQ(doc.GetOutputVersion(), 5);
    EXPECT_EQ(doc.GetHighQuality(), -1);
    EXPECT_DOUBLE_EQ(doc.GetTwipsFactor(), 20.0);
    EXPECT_EQ(doc.IsFileOpened(), 0);
    EXPECT_EQ(doc.IsTagParsed(), 0);
    EXPECT_EQ(doc.GetParseMode(), 1);
    EXPECT_EQ(doc.GetWriteMode(), 6);
    EXPECT_EQ(doc.GetOutputSoundFormat(), 0x6084u);
    EXPECT_EQ(doc.GetOutputEncodeType(), 0x10);
    EXPECT_EQ(doc.GetOutputFileHeaderPtr()->backgroundFlags, kBackgroundInsert);
    EXPECT_EQ(doc.GetCurWritingFrame(), 1u);
    EXPECT_EQ(doc.GetNextId(), 1);
    EXPECT_EQ(doc.GetNextDepth(), 1);
    EXPECT_TRUE(doc.GetTagsPtr()->empty());
    EXPECT_TRUE(doc.GetContentsInfo()->modules->empty());
}

TEST(DocumentLifecycle, InlineSettersReachTheirAccessors) {
    CHalvane doc;
    // The value needs 18 bits and must come back unchanged, so the stored field must be wider than
    // 16 bits.
    doc.SetOutputSoundFormat(0x3FFFF);
    // Of the three arguments, the middle 3 comes back through GetOutputEncodeType and the first 1
    // through GetOutputImageFormat.
    doc.SetOutputImageFormat(1, 3, 1);
    doc.SetOutputImageCompFactor(0x103);
    doc.SetOutputEngineFeatures(0x200);
    EXPECT_EQ(doc.GetOutputSoundFormat(), 0x3FFFFu);
    EXPECT_EQ(doc.GetOutputEncodeType(), 3);
    EXPECT_EQ(doc.GetOutputImageFormat(), 1u);
    EXPECT_EQ(doc.GetOutputEngineFeatures(), 0x200u);
}

TEST(DocumentLifecycle, SoundAndVideoSkipBitsAreSetAndClearedApart) {
    CHalvane doc;
    // The file type is set first so IsUnUsableTag judges tags 14 and 61 as SWF tags.
    doc.GetOutputFileHeaderPtr()->fileType = kFileTypeSWF;
    doc.SkipSoundTags(1);
    doc.SkipVideoTags(1);
    EXPECT_EQ(doc.IsUnUsableTag(14), 1);
    EXPECT_EQ(doc.IsUnUsableTag(61), 1);
    // Clearing the sound skip must leave the video bit alone, so tag 61 still reports unusable
    // afterwards.
    doc.SkipSoundTags(0);
    EXPECT_EQ(doc.IsUnUsableTag(14), 0);
    EXPECT_EQ(doc.IsUnUsableTag(61), 1);
}

TEST(DocumentLifecycle, StateFlagAccessors) {
    CHalvane doc;
    doc.SetFileOpened(1, 0);
    EXPECT_EQ(doc.IsFileOpened(), 1);
    EXPECT_EQ(doc.IsTagParsed(), 0);
    doc.SetTagParsed();
    EXPECT_EQ(doc.IsTagParsed(), 1);
    // SetPostParsing is given 5 while IsPostParsing reports 1, so any nonzero value reads back as
    // 1.
    doc.SetPostParsing(5);
    EXPECT_EQ(doc.IsPostParsing(), 1);
    // Closing clears both the opened and tag-parsed flags, but the post-parsing flag survives it.
    doc.SetFileOpened(0, 0);
    EXPECT_EQ(doc.IsFileOpened() + doc.IsTagParsed(), 0);
    EXPECT_EQ(doc.IsPostParsing(), 1);
}

// A movie with a JPEGTables tag, a Metadata tag and a high-quality action in its main list.
Bytes MovieWithSingleRecordMembers() {
    // The length 27 covers the 24 characters of the URL plus its terminator (25) and "2" plus its
    // terminator (2). The final zero byte follows the action record.
    Bytes highQuality = concat(
        {bytes({0x83}), u16le(27), cstring("fscommand:setHighQuality"), cstring("2"), bytes({0})});
    // Tags 8 and 77 fill the JPEG tables and metadata members, and tag 12 carries the action. Tag
    // 1 closes the only frame.
    return movie(8, {tag(8, bytes({0xFF, 0xD8, 0xFF, 0xD9})),
                     tag(77, cstring("<rdf:RDF></rdf:RDF>")), tag(12, highQuality), tag(1, {})});
}

TEST(DocumentLifecycle, ClearForgetsEverySingleRecordMemberAndEmptiesTheLists) {
    Bytes data = MovieWithSingleRecordMembers();
    CHalvane doc;
    // OpenBuffer returns the number of bytes consumed, so a full parse equals the buffer size.
    ASSERT_EQ(doc.OpenBuffer(data.data(), static_cast<unsigned>(data.size()), nullptr, nullptr,
                             nullptr, nullptr, 0, 0),
              data.size());
    ASSERT_NE(doc.GetJpegTablesTagsPtr(), nullptr);
    ASSERT_NE(doc.GetMetaDataTag(), nullptr);
    ASSERT_NE(doc.GetHighQualityTag(), nullptr);
    // The quality level is taken from the "2" argument of the parsed action.
    EXPECT_EQ(doc.GetHighQuality(), 2);
    // The document's own constant pool record is added so the test can check that Clear drops it
    // as well.
    doc.AddConstantPoolTag();
    doc.Clear();
    EXPECT_EQ(doc.GetJpegTablesTagsPtr(), nullptr);
    EXPECT_EQ(doc.GetMetaDataTag(), nullptr);
    EXPECT_EQ(doc.GetHighQualityTag(), nullptr);
    EXPECT_EQ(doc.GetConstantPoolTag(), nullptr);
    EXPECT_TRUE(doc.GetTagsPtr()->empty());
    EXPECT_TRUE(doc.GetActionTagsPtr()->empty());
    EXPECT_TRUE(doc.GetTagIdsPtr()->empty());
    EXPECT_EQ(doc.IsFileOpened(), 0);
}

TEST(DocumentLifecycle, FreeAllTagsAloneLeavesNoMemberPointingAtAFreedRecord) {
    Bytes data = MovieWithSingleRecordMembers();
    CHalvane doc;
    doc.OpenBuffer(data.data(), static_cast<unsigned>(data.size()), nullptr, nullptr, nullptr,
                   nullptr, 0, 0);
    doc.AddConstantPoolTag();
    tag_data_s* heldOutside = doc.GetConstantPoolTag();
    // FreeAllTags frees the main-list records, so every single-record member that pointed into
    // that list must come back null.
    doc.FreeAllTags();
    EXPECT_EQ(doc.GetJpegTablesTagsPtr(), nullptr);
    EXPECT_EQ(doc.GetMetaDataTag(), nullptr);
    EXPECT_EQ(doc.GetHighQualityTag(), nullptr);
    // The document's own tag 600 is not a main-list record and survives.
    EXPECT_EQ(doc.GetConstantPoolTag(), heldOutside);
    EXPECT_EQ(doc.GetFrameCount(), 0);
}

TEST(DocumentLifecycle, OpenedFileSizeIsTheLowByteOfTheDeclaredLength) {
    Bytes data = movie(8, {tag(1, {})});
    data.resize(300, 0);
    // Bytes 4 to 7 hold the declared length in little-endian order: 44 + 1·256 = 300, matching the
    // buffer size.
    data[4] = 44;
    data[5] = 1;
    CHalvane doc;
    ASSERT_EQ(doc.OpenBuffer(data.data(), 300, nullptr, nullptr, nullptr, nullptr, 0, 0), 300u);
    // Only the low byte of the declared 300 is reported, giving 44.
    EXPECT_EQ(doc.GetOpenedFileSize(), 44);
    EXPECT_EQ(doc.GetOpenedFileVersion(), 8);
    EXPECT_EQ(doc.GetOpenedFileType(), kFileTypeSWF);
}

} // namespace
