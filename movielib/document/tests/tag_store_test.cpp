// The tag store: making records, filing by category, lookups, usability for the output and the
// release of converted bodies.

#include "CHalvane.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One row per tag code. list is the category accessor expected to hold the record, or null when
// none is checked. The three flags say whether the record should land in the define list, in the
// display-item list, and in the id map.
struct Filing {
    uint16_t code;
    CHalvane::TagVector* (CHalvane::*list)();
    bool defines;
    bool displays;
    bool namesCharacter; // the id map names the character by this record
};

TEST(TagStore, AllocTagOwnsWhatItIsGivenAndPicksTheHeaderForm) {
    char name[] = "name";
    // When there is no body and the length is zero, the record owns nothing: even the given name
    // is not taken. The short 2-byte header is chosen.
    tag_data_s* empty = CHalvane::AllocTag(12, 0, 0, nullptr, 0, 0, name, 4);
    EXPECT_EQ(empty->body, nullptr);
    EXPECT_EQ(empty->name, nullptr);
    EXPECT_EQ(empty->flags, 0);
    EXPECT_EQ(empty->headerSize, 2);
    CSWFInput::FreeTag(empty);

    // For code 20 with a 10-byte body and a 2-byte sub-header, the body is allocated zeroed and
    // owned, and the 6-byte long header form is chosen.
    tag_data_s* bitmap = CHalvane::AllocTag(20, 5, 0, nullptr, 10, 2, nullptr, 0);
    EXPECT_EQ(bitmap->flags, kTagOwnsBody);
    EXPECT_EQ(bitmap->headerSize, 6);
    EXPECT_EQ(bitmap->longHeader, 1);
    EXPECT_EQ(bitmap->subHeaderSize, 2u);
    EXPECT_EQ(std::memcmp(bitmap->body, "\0\0\0\0\0\0\0\0\0\0", 10), 0);
    CSWFInput::FreeTag(bitmap);

    uint8_t body[3] = {1, 2, 3};
    // The body is copied into owned storage. The name is cut to the given length, so "name" with
    // length 2 becomes "na".
    tag_data_s* named = CHalvane::AllocTag(26, 4, 7, body, 3, 0, name, 2);
    EXPECT_EQ(named->flags, kTagOwnsBody | kTagOwnsName);
    EXPECT_STREQ(named->name, "na");
    EXPECT_EQ(named->nameLength, 2u);
    EXPECT_EQ(named->depth, 7);
    EXPECT_EQ(named->body[2], 3);
    CSWFInput::FreeTag(named);
}

TEST(TagStore, CopiesAndRenamesOwnTheirNames) {
    CHalvane doc;
    char name[] = "hero";
    tag_data_s* source =
        CHalvane::AllocTag(39, 3, 1, reinterpret_cast<uint8_t*>(name), 4, 0, name, 4);
    source->frame = 5;
    source->lastUseFrame = 9;
    source->apiFlags = 1;
    // CopyTag gives the copy its own name string, takes writeState from its second argument, and
    // carries over frame, lastUseFrame and apiFlags. The copy's nameLength comes out as 0 although
    // the source's is 4.
    tag_data_s* copy = doc.CopyTag(source, 2);
    EXPECT_NE(copy->name, source->name);
    EXPECT_STREQ(copy->name, "hero");
    EXPECT_EQ(copy->nameLength, 0u);
    EXPECT_EQ(copy->writeState, 2);
    EXPECT_EQ(copy->frame, 5);
    EXPECT_EQ(copy->lastUseFrame, 9);
    EXPECT_EQ(copy->apiFlags, 1);
    // Passing a null name clears the name and drops the ownership bit, so FreeTag does not release
    // it.
    CHalvane::UpdateTagName(copy, nullptr, 0);
    EXPECT_EQ(copy->name, nullptr);
    EXPECT_EQ(copy->flags & kTagOwnsName, 0);
    CSWFInput::FreeTag(copy);
    CSWFInput::FreeTag(source);

    // The wrapper holds auxValue and auxFlag beside an inner record of the given length. The inner
    // record is released with FreeTag and the wrapper itself with free.
    aux_tag_data_s* aux = doc.AllocAuxTag(12, 3, 99, 1, 0, 0, nullptr, 4, 0);
    EXPECT_EQ(aux->auxValue, 99u);
    EXPECT_EQ(aux->auxFlag, 1);
    ASSERT_NE(aux->tag, nullptr);
    EXPECT_EQ(aux->tag->length, 4u);
    CSWFInput::FreeTag(aux->tag);
    std::free(aux);
}

TEST(TagStore, EachKindIsFiledIntoItsList) {
    const Filing cases[] = {
        {39, &CHalvane::GetSpritesTagsPtr, true, false, true},
        {2, &CHalvane::GetShapeTagsPtr, true, false, true},
        {36, &CHalvane::GetImageTagsPtr, false, false, true},
        {573, &CHalvane::GetImageTagsPtr, false, false, true},
        {14, &CHalvane::GetSoundTagsPtr, true, false, true},
        {17, &CHalvane::GetButtonSoundTagsPtr, false, false, false},
        {60, &CHalvane::GetVideoTagsPtr, true, false, true},
        {61, &CHalvane::GetVideoTagsPtr, false, false, false},
        {48, &CHalvane::GetFontTagsPtr, true, false, true},
        {13, &CHalvane::GetFontTagsPtr, true, false, false},
        {37, &CHalvane::GetTextTagsPtr, true, false, true},
        {34, &CHalvane::GetButtonTagsPtr, true, false, true},
        {12, &CHalvane::GetActionTagsPtr, false, false, false},
        {59, &CHalvane::GetActionTagsPtr, false, false, false},
        {26, nullptr, false, true, false},
        {9, nullptr, true, false, false},
        {87, nullptr, false, false, true},
        {1, nullptr, false, false, false},
    };
    // Each code is added with id 7 to a fresh document. The main list therefore holds exactly one
    // record, and every other count shows where that record was filed. The control list stays
    // empty in every case.
    for (const Filing& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << +c.code);
        CHalvane doc;
        tag_data_s* tag = doc.AddTag(c.code, 7, 0, nullptr, 0, 0);
        ASSERT_EQ(doc.GetTagsPtr()->size(), 1u);
        if (c.list) {
            ASSERT_EQ((doc.*c.list)()->size(), 1u) << c.code;
            EXPECT_EQ((doc.*c.list)()->front(), tag);
        }
        EXPECT_EQ(doc.GetDefineTagsPtr()->size(), c.defines ? 1u : 0u) << c.code;
        EXPECT_EQ(doc.GetDisplayItemTagsPtr()->size(), c.displays ? 1u : 0u) << c.code;
        // Some codes are filed in a category list yet do not name their id in the id map, for
        // example 13, 17 and 61. Code 87 names the id without any category list.
        EXPECT_EQ(doc.GetTag(7), c.namesCharacter ? tag : nullptr);
        EXPECT_TRUE(doc.GetControlTagsPtr()->empty());
    }
}

TEST(TagStore, SingleRecordMembersAndIdMaps) {
    CHalvane doc;
    tag_data_s* firstTables = doc.AddTag(8, 0, 0, nullptr, 0, 0);
    // A second code-8 record replaces the first as the document's single JPEG-tables member.
    tag_data_s* tables = doc.AddTag(8, 0, 0, nullptr, 0, 0);
    EXPECT_NE(firstTables, tables);
    EXPECT_EQ(doc.GetJpegTablesTagsPtr(), tables);

    tag_data_s* first = doc.AddTag(2, 7, 0, nullptr, 0, 0);
    // The id map keeps the first record for id 7. A later code-22 record with the same id does not
    // replace it.
    doc.AddTag(22, 7, 0, nullptr, 0, 0);
    EXPECT_EQ(doc.GetTag(7), first);
    // A code-56 record goes into the export map, not the id map.
    tag_data_s* exports = doc.AddTag(56, 9, 0, nullptr, 0, 0);
    EXPECT_EQ(doc.GetTag(9), nullptr);
    EXPECT_EQ(doc.GetExportTag(9), exports);
    // Id 0x2000000 is refused with 0, and the highest id stays 7.
    EXPECT_EQ(doc.AddTagId(doc.AddTag(4, 0, 0, nullptr, 0, 0), 0x2000000), 0);
    EXPECT_EQ(doc.GetMaxTagId(), 7);

    tag_data_s* quality = CHalvane::AllocTag(12, 0, 0, nullptr, 0, 0, nullptr, 0);
    // With a null list and category 0x00110000, the record becomes the high-quality tag and is
    // also appended to the action list.
    doc.AddTagToList(static_cast<CHalvane::TagVector*>(nullptr), nullptr, quality, 0x00110000);
    EXPECT_EQ(doc.GetHighQualityTag(), quality);
    EXPECT_EQ(doc.GetActionTagsPtr()->back(), quality);
}

TEST(TagStore, MovieClipsKeepTheirTimelineApartFromTheirDefinitions) {
    CHalvane doc;
    sprite_tag_s clip{};
    CHalvane::TagVector display, defines;
    clip.displayList = &display;
    clip.defineList = &defines;
    tag_data_s* place = CHalvane::AllocTag(26, 3, 1, nullptr, 0, 0, nullptr, 0);
    tag_data_s* shape = CHalvane::AllocTag(2, 3, 0, nullptr, 0, 0, nullptr, 0);
    // Passing a clip routes the place record to the clip's display list and the shape to its
    // define list. The document's display-item list and main list stay empty, but its shape list
    // still takes the shape.
    doc.AddTagToList(&clip, place, CSWFInput::GetTagCategory(26));
    doc.AddTagToList(&clip, shape, CSWFInput::GetTagCategory(2));
    EXPECT_EQ(display, CHalvane::TagVector{place});
    EXPECT_EQ(defines, CHalvane::TagVector{shape});
    EXPECT_TRUE(doc.GetDisplayItemTagsPtr()->empty());
    EXPECT_EQ(doc.GetShapeTagsPtr()->size(), 1u);
    EXPECT_TRUE(doc.GetTagsPtr()->empty());
    doc.FreeTagsList(&display);
    doc.FreeTagsList(&defines);
    // FreeTagsList has released these records. The document's shape and define lists are cleared
    // so they no longer point at them.
    doc.GetShapeTagsPtr()->clear();
    doc.GetDefineTagsPtr()->clear();
}

TEST(TagStore, UsabilityFollowsTheDeviceFilterThenTheSkipMask) {
    struct Case {
        uint8_t fileType, version;
        uint32_t skipMask, features;
        uint16_t code;
        unsigned char unusable;
    } cases[] = {
        {kFileTypeQXF, 8, 0x40000000, 0, 60, 0}, // the device filter wins over the mask
        {kFileTypeSWF, 8, 0x40000000, 0, 60, 1},
        {kFileTypeQXF, 5, 0, 0, 60, 1},
        {kFileTypeQXF, 7, 0, 0, 77, 1},
        {kFileTypeQXF, 8, 0, 0, 77, 0},
        {kFileTypeQXF, 8, 0, 0, 89, 1},
        {kFileTypeQXF, 9, 0, 0, 89, 0},
        {kFileTypeQXF, 9, 0, 0, 6, 1},
        {kFileTypeQXF, 9, 0, 0, 8, 1},
        {kFileTypeSWF, 5, 0, 0, 6, 0},
        {kFileTypeQXF, 9, 0, 0, 19, 1},
        {kFileTypeQXF, 9, 0, 0x200, 19, 0},
        {kFileTypeQXF, 9, 0x10000000, 0, 14, 1}, // not in the device table: the mask applies
        {kFileTypeQXF | kFileTypeCompressed, 6, 0, 0, 65, 1},
        {kFileTypeQXF, 7, 0, 0, 66, 0},
    };
    // Each row sets the output file type, version, skip mask and engine features on a fresh
    // document, then asks about one code. For example, code 77 is unusable in QXF version 7 and
    // usable from version 8. Code 19 becomes usable once feature 0x200 is set.
    for (const Case& c : cases) {
        CHalvane doc;
        doc.GetOutputFileHeaderPtr()->fileType = c.fileType;
        doc.SetOutputVersion(c.version);
        doc.SetSkipTagTypes(c.skipMask);
        doc.SetOutputEngineFeatures(c.features);
        EXPECT_EQ(doc.IsUnUsableTag(c.code), c.unusable)
            << "code " << c.code << " version " << int(c.version);
    }
}

TEST(TagStore, IgnoredAndUnusableCodesAreCountedOncePerCode) {
    CHalvane doc;
    doc.GetOutputFileHeaderPtr()->fileType = kFileTypeQXF;
    doc.SetOutputVersion(7);
    // Each code is asked three times. Codes 77 and 88 land in the ignored map, one entry per code,
    // and 83 lands in the unusable map. Each entry counts the calls.
    for (int i = 0; i < 3; ++i) {
        doc.IsUnUsableTag(77);
        doc.IsUnUsableTag(88);
        doc.IsUnUsableTag(83);
    }
    EXPECT_EQ(doc.GetIgnoredTagsCount(), 2u);
    EXPECT_EQ(doc.GetIgnoredTagsPtr()->at(77), 3);
    EXPECT_EQ(doc.GetUnusableTagsPtr()->at(83), 3);
    doc.FreeAllIgnoredTagsList();
    EXPECT_EQ(doc.GetIgnoredTagsCount(), 0u);
}

TEST(TagStore, ConvertedBodiesAreWrittenOnlyWhileTheirCodeIsUsable) {
    CHalvane doc;
    doc.GetOutputFileHeaderPtr()->fileType = kFileTypeQXF;
    doc.SetOutputVersion(5);
    tag_data_s* image = doc.AddTag(36, 4, 0, nullptr, 8, 2);
    // The 6-byte converted body and the 2-byte prefix are handed to the record. The length
    // reported for writing is their sum, 8.
    TagTakeConvertedBody(image, static_cast<uint8_t*>(std::calloc(6, 1)), 6);
    TagTakePrefix(image, static_cast<uint8_t*>(std::calloc(2, 1)), 2);
    image->flags |= kTagWriteConverted;
    // 9 is neither 0 nor 1, so a call that left the value untouched would show.
    unsigned char useConverted = 9;
    unsigned int length = 0;

    image->convertedCode = 570;
    EXPECT_EQ(doc.IsNotWritableTag(image, &useConverted, &length), 0);
    EXPECT_EQ(useConverted, 1);
    EXPECT_EQ(length, 8u);

    image->convertedCode = 6; // never written to QXF: the loaded body goes instead
    EXPECT_EQ(doc.IsNotWritableTag(image, &useConverted, &length), 0);
    EXPECT_EQ(useConverted, 0);

    // A record with writeState 2 is reported as not writable.
    image->writeState = 2;
    EXPECT_EQ(doc.IsNotWritableTag(image, &useConverted, &length), 1);
    image->writeState = 0;

    // In origin-data-only mode, a record with apiFlags 1 is not writable and reports length 0, and
    // id 4 counts as skipped until the mode is reset.
    doc.SetWriteModeOriginDataOnly();
    image->apiFlags = 1;
    EXPECT_EQ(doc.IsNotWritableTag(image, &useConverted, &length), 1);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(doc.IsSkippedTag(4), 1);
    doc.ResetWriteMode();
    EXPECT_EQ(doc.IsSkippedTag(4), 0);
    // The callback returns 1 for id 4 until SetSkipTag marks it. For id 5, which has no record, it
    // returns 0.
    EXPECT_EQ(CHalvane::CALLBACK_IS_WRITABLE_TAG(&doc, 4, 0), 1);
    doc.SetSkipTag(4, 1);
    EXPECT_EQ(CHalvane::CALLBACK_IS_WRITABLE_TAG(&doc, 4, 0), 0);
    EXPECT_EQ(CHalvane::CALLBACK_IS_WRITABLE_TAG(&doc, 5, 0), 0);
    EXPECT_EQ(doc.GetAddedTagsCount(doc.GetImageTagsPtr()), 1u);
}

TEST(TagStore, RollbackReleasesConvertedDataExceptWhatIsKept) {
    CHalvane doc;
    tag_data_s* converted = doc.AddTag(20, 1, 0, nullptr, 4, 2);
    tag_data_s* kept = doc.AddTag(20, 2, 0, nullptr, 4, 2);
    for (tag_data_s* tag : {converted, kept}) {
        TagTakeConvertedBody(tag, static_cast<uint8_t*>(std::calloc(70, 1)), 70);
        TagTakePrefix(tag, static_cast<uint8_t*>(std::calloc(2, 1)), 2);
        tag->flags |= kTagWriteConverted;
        tag->convertedCode = 570;
        tag->convertedQuality = 3;
    }
    // apiFlags 0x80 keeps this record's converted data through the rollback.
    kept->apiFlags = 0x80;
    unsigned int count = 0;
    // Each record counts its 70 converted bytes plus the 6-byte header that a body over 62 bytes
    // takes: 2 × 76 = 152.
    EXPECT_EQ(doc.GetConvertedDataSize(doc.GetImageTagsPtr(), &count), 2u * (70 + 6));
    EXPECT_EQ(count, 2u);
    // The rolled-back record goes back to its loaded state: no converted body or prefix, only the
    // body-ownership flag, code 0 and quality 255.
    EXPECT_EQ(doc.RollbackConvertedImages(), 1);
    EXPECT_EQ(converted->convertedBody, nullptr);
    EXPECT_EQ(converted->prefix, nullptr);
    EXPECT_EQ(converted->flags, kTagOwnsBody);
    EXPECT_EQ(converted->convertedCode, 0);
    EXPECT_EQ(converted->convertedQuality, 255);
    EXPECT_NE(kept->convertedBody, nullptr);
    EXPECT_EQ(kept->convertedQuality, 3);
    // With a null list, both the size and the count come back 0 after the rollback.
    EXPECT_EQ(doc.GetConvertedDataSize(nullptr, &count), 0u);
    EXPECT_EQ(count, 0u);
}

// The converted size counts each record's header as the writer writes it: the short form holds
// a body of up to 62 bytes, anything longer takes the 6-byte form.
TEST(TagStore, ConvertedDataSizeCountsTheHeaderFormOfEachLength) {
    struct Case {
        uint32_t length;
        unsigned header;
    };
    // Traced by the rule: 62 bytes keep the 2-byte header and give 64. 63 bytes take the 6-byte
    // form and give 69.
    for (const Case& c :
         {Case{1, 2}, Case{61, 2}, Case{62, 2}, Case{63, 6}, Case{64, 6}, Case{300, 6}}) {
        SCOPED_TRACE("converted length " + std::to_string(c.length));
        CHalvane doc;
        tag_data_s* image = doc.AddTag(20, 1, 0, nullptr, 4, 2);
        TagTakeConvertedBody(image, static_cast<uint8_t*>(std::calloc(c.length, 1)), c.length);
        unsigned int count = 0;
        EXPECT_EQ(doc.GetConvertedDataSize(doc.GetImageTagsPtr(), &count), c.length + c.header);
        EXPECT_EQ(count, 1u);
    }
}

// Shape lookup is by id. Display-item lookup is by bitmapId1, and the shape with the same
// bitmapId1 is not found because it is not in that list. Action lookup is by parentSpriteId.
TEST(TagStore, ListLookups) {
    CHalvane doc;
    tag_data_s* shape = doc.AddTag(2, 3, 0, nullptr, 0, 0);
    shape->bitmapId1 = 8;
    tag_data_s* place = doc.AddTag(26, 3, 2, nullptr, 0, 0);
    place->bitmapId1 = 8;
    tag_data_s* action = doc.AddTag(12, 0, 0, nullptr, 0, 0);
    action->parentSpriteId = 6;
    EXPECT_EQ(doc.GetShapeTag(3), shape);
    EXPECT_EQ(doc.GetDisplayItemTag(0, 8), place);
    EXPECT_EQ(doc.GetDisplayItemTag(0, 0), nullptr);
    EXPECT_EQ(doc.FindTag(doc.GetTagsPtr(), 0, 12), action);
    // A null list yields null instead of a record.
    EXPECT_EQ(doc.FindTag(static_cast<CHalvane::TagVector*>(nullptr), 3, 0), nullptr);
    EXPECT_EQ(doc.GetActionTag(6, 0), action);
    EXPECT_EQ(doc.GetActionTag(0, 0), nullptr);
    // The reference id is 0 until the reference map holds an entry for id 3.
    EXPECT_EQ(doc.GetRefId(3), 0);
    (*doc.GetRefTagIdsPtr())[3] = 1;
    EXPECT_EQ(doc.GetRefId(3), 1);
    // Each call returns the running count for the code.
    EXPECT_EQ(doc.AddIgnoredTag(5), 1);
    EXPECT_EQ(doc.AddIgnoredTag(5), 2);
    // The comparisons order records by id: place has id 3 and action has id 0.
    EXPECT_TRUE(CHalvane::IsTagIdLess(place, action) == false);
    EXPECT_TRUE(CHalvane::IsTagIdGreater(place, action));
}

} // namespace
