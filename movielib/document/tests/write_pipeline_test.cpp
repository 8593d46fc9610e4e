// The write pipeline: progress reports in their exact order, a stop at each step that can see
// it, the restore step, header choices, compression and button sounds.

#include "CBitStreamBase.h"
#include "CHalvane.h"
#include "CSWFInput.h"
#include "movie_tags.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdlib.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace writer_test;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::movie;
using tarvo::test::tag;
using tarvo::test::u16le;

using Progress = std::vector<std::pair<int, std::string>>;

struct Recorder {
    CHalvane* document = nullptr;
    Progress seen;
    std::string stopAt; // the report after which a stop is requested
};

// Progress callback handed to the document: it checks that every report is on a 0..100 scale,
// records each (value, text) pair in call order, and calls StopOperation on the document once the
// report whose text equals stopAt arrives; an empty stopAt never stops. It always returns 0.
int RecordProgress(void* context, int value, int total, int, char* text) {
    auto* recorder = static_cast<Recorder*>(context);
    EXPECT_EQ(total, 100);
    recorder->seen.emplace_back(value, text);
    if (!recorder->stopAt.empty() && recorder->stopAt == text)
        recorder->document->StopOperation();
    return 0;
}

// A 2 x 2 DefineBitsLossless2 image (32-bit premultiplied pixels).
Bytes LosslessImage(uint16_t id) {
    // Four pixels of four bytes each make the 2 x 2 image's 16 bytes of 32-bit data; only the
    // second byte varies per pixel (0, 60, 120, 180).
    Bytes pixels;
    for (int i = 0; i < 4; ++i)
        pixels.insert(pixels.end(), {0xFF, static_cast<uint8_t>(i * 60), 0x20, 0x80});
    uint8_t* packed = nullptr;
    // CompressBuffer allocates the packed buffer and returns its length; the caller owns the
    // buffer and releases it with std::free below.
    const unsigned size =
        CSWFInput::CompressBuffer(pixels.data(), static_cast<unsigned>(pixels.size()), &packed);
    // Lossless body layout: character id, format byte 5 (32-bit pixels), width 2, height 2, then
    // the zlib data.
    Bytes body = concat({u16le(id), bytes({5}), u16le(2), u16le(2)});
    body.insert(body.end(), packed, packed + size);
    std::free(packed);
    return tag(36, body);
}

Bytes MovieWithImage() {
    // A version 8 movie with the image as character 1 and one ShowFrame.
    return movie(8, {LosslessImage(1), tag(1, {})});
}

struct WriteResult {
    unsigned size = 0;
    Bytes bytes;
};

// One write with a fixed 100 x 80 frame, 12 fps and a single frame. The output buffer is copied
// out and freed here. When the write fails, size is 0 and bytes stays empty; freeing a null out is
// harmless.
WriteResult WriteOnce(CHalvane& document, signed char toQXF, signed char compressed,
                      signed char postArea) {
    unsigned char* out = nullptr;
    _VyRect rect{0, 0, 100, 80};
    WriteResult result;
    result.size = document.WriteToBuffer(&out, toQXF, compressed, postArea, 8, rect, 12.0f, 1);
    if (result.size && out)
        result.bytes.assign(out, out + result.size);
    std::free(out);
    return result;
}

struct ProgressCase {
    const char* name;
    bool toQXF;
    bool compressed;
    bool convertImages;
    Progress expected;
};

TEST(WritePipeline, ProgressReportsFollowEachStepInOrder) {
    // Each case lists the full report sequence. The percentages depend on the path: a QXF write
    // inserts the image, sound and action steps, which moves "Write all tags" from 20 to 75.
    // Compression inserts "Compress buffer" at 85, which pushes the file steps from 86 and 87 to
    // 95 and 96.
    const ProgressCase cases[] = {
        {"SWF without image conversion",
         false,
         false,
         false,
         {{10, "Start file writing(convert control tags)"},
          {20, "Write all tags to buffer"},
          {31, "Write to file..."},
          {32, "File writing is ended..."},
          {33, "Restore original status of flash content..."},
          {100, "Ended..."}}},
        {"QXF with images",
         true,
         false,
         true,
         {{10, "Start file writing(convert control tags)"},
          {20, "Convert images for QXF format"},
          {40, "1 Images are converted."},
          {40, "Convert sounds for QXF format"},
          {65, "Optimize action scripts... please wait..."},
          {75, "Write all tags to buffer"},
          {86, "Write to file..."},
          {87, "File writing is ended..."},
          {88, "Restore original status of flash content..."},
          {100, "Ended..."}}},
        {"QXF with images, compressed",
         true,
         true,
         true,
         {{10, "Start file writing(convert control tags)"},
          {20, "Convert images for QXF format"},
          {40, "1 Images are converted."},
          {40, "Convert sounds for QXF format"},
          {65, "Optimize action scripts... please wait..."},
          {75, "Write all tags to buffer"},
          {85, "Compress buffer"},
          {95, "Write to file..."},
          {96, "File writing is ended..."},
          {97, "Restore original status of flash content..."},
          {100, "Ended..."}}},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedMovie opened(MovieWithImage());
        ASSERT_NE(opened.opened, 0u);
        // An empty stopAt, so the write runs to completion and only the sequence is checked.
        Recorder recorder{&opened.document, {}, {}};
        opened.document.SetRunningStatusCallback(RecordProgress, &recorder, 0);
        // Image conversion and the QXF target are switched on together for the QXF cases.
        opened.document.SetOutputImageFormat(c.convertImages ? 1 : 0, 3, c.toQXF ? 1 : 0);
        const WriteResult written = WriteOnce(opened.document, c.toQXF, c.compressed, 0);
        EXPECT_NE(written.size, 0u);
        EXPECT_EQ(recorder.seen, c.expected);
    }
}

// A stop seen by the image step or by the check after it: nothing is produced, converted
// images and the post list return to their state before the write, and the next write runs.
TEST(WritePipeline, AStopDuringImageConversionCancelsAndRestores) {
    // The first stop point is seen by the image step itself, so no image is converted ("0
    // Images"). The second is seen by the check after it, so the image is already converted ("1
    // Images"). In both cases the sound and action reports still appear before the cancel report
    // at 66.
    const char* stopPoints[] = {"Convert images for QXF format", "Convert sounds for QXF format"};
    for (const char* stopAt : stopPoints) {
        SCOPED_TRACE(stopAt);
        OpenedMovie opened(MovieWithImage());
        ASSERT_NE(opened.opened, 0u);
        CHalvane& document = opened.document;
        Recorder recorder{&document, {}, stopAt};
        document.SetRunningStatusCallback(RecordProgress, &recorder, 0);
        document.SetOutputImageFormat(1, 3, 1);
        const std::string converted =
            std::string(stopAt) == "Convert images for QXF format" ? "0" : "1";
        unsigned char* out = nullptr;
        _VyRect rect{0, 0, 100, 80};
        // This write asks for the post area (postArea 1). A canceled write must return 0 and leave
        // out unset, so there is nothing for the caller to free.
        EXPECT_EQ(document.WriteToBuffer(&out, 1, 0, 1, 8, rect, 12.0f, 1), 0u);
        EXPECT_EQ(out, nullptr);
        const Progress expected = {{10, "Start file writing(convert control tags)"},
                                   {20, "Convert images for QXF format"},
                                   {40, converted + " Images are converted."},
                                   {40, "Convert sounds for QXF format"},
                                   {65, "Optimize action scripts... please wait..."},
                                   {66, "<File writing is canceled.>"},
                                   {67, "Restore original status of flash content..."},
                                   {100, "Ended..."}};
        EXPECT_EQ(recorder.seen, expected);
        // After the cancel, the post list is empty, no image keeps a converted body, and both the
        // converted flag and bit 0x04 of writeState are cleared again.
        EXPECT_TRUE(document.GetPostTagsPtr()->empty());
        for (tag_data_s* image : *document.GetImageTagsPtr()) {
            EXPECT_EQ(image->convertedBody, nullptr);
            EXPECT_EQ(image->flags & kTagWriteConverted, 0);
            EXPECT_EQ(image->writeState & 0x04, 0);
        }
        // Clearing stopAt lets the same document write in full, which shows that the canceled
        // write left nothing behind that blocks it.
        recorder.stopAt.clear();
        const WriteResult next = WriteOnce(document, 1, 0, 1);
        ASSERT_NE(next.size, 0u);
        // The payloads of the next write are its own: one image, offset 0.
        const Movie parsed = ParseMovie(next.bytes);
        ASSERT_TRUE(parsed.valid);
        size_t placeholders = 0;
        // Only records 573 and 574 are counted. The u32 at body offset 2 must be 0 and the u32 at
        // offset 6 must equal the length of the bytes after the declared length. So exactly one
        // payload sits in this write's post area, with nothing left from the canceled write.
        for (const Record& record : parsed.records) {
            if (record.code != 573 && record.code != 574)
                continue;
            ++placeholders;
            EXPECT_EQ(ReadU32(record.body.data() + 2), 0u);
            EXPECT_EQ(ReadU32(record.body.data() + 6), parsed.trailing.size());
        }
        EXPECT_EQ(placeholders, 1u);
    }
}

// The content-identifier tag that a QXF write adds comes first and stays in the document, so
// the image is the first record after it.
const Record& FirstAfterContentId(const Movie& written) {
    // records.at throws when the expected record is missing, which fails the test instead of
    // reading past the vector.
    const bool hasContentId = !written.records.empty() && written.records[0].code == 700;
    return written.records.at(hasContentId ? 1 : 0);
}

TEST(WritePipeline, WritingQXFThenSWFStartsAgainFromTheLoadedImages) {
    OpenedMovie opened(MovieWithImage());
    ASSERT_NE(opened.opened, 0u);
    // A QXF write with conversion first: the image is written as record 570 after the content id.
    // Once the write ends, the converted body is released.
    opened.document.SetOutputImageFormat(1, 3, 1);
    const Movie qxf = ParseMovie(WriteOnce(opened.document, 1, 0, 0).bytes);
    ASSERT_TRUE(qxf.valid);
    EXPECT_EQ(qxf.records.at(0).code, 700);
    EXPECT_EQ(FirstAfterContentId(qxf).code, 570);
    for (tag_data_s* image : *opened.document.GetImageTagsPtr())
        EXPECT_EQ(image->convertedBody, nullptr);
    // A second write, this time as SWF with conversion off. It must write the originally loaded
    // tag 36, not anything derived from the QXF write.
    opened.document.SetOutputImageFormat(0, 3, 0);
    const Movie swf = ParseMovie(WriteOnce(opened.document, 0, 0, 0).bytes);
    ASSERT_TRUE(swf.valid);
    ASSERT_EQ(FirstAfterContentId(swf).code, 36);
    // The first two bytes of LosslessImage's result are its short record header, so the rest must
    // equal the written body byte for byte.
    const Bytes original = LosslessImage(1);
    EXPECT_EQ(FirstAfterContentId(swf).body, Bytes(original.begin() + 2, original.end()));
}

TEST(WritePipeline, HeaderChoicesTakeTheirDefaults) {
    OpenedMovie opened(movie(0, {tag(1, {})}));
    ASSERT_NE(opened.opened, 0u);
    unsigned char* out = nullptr;
    _VyRect rect{0, 0, 100, 80};
    // Version 0, a rate of -5 and a frame count of 0 are all out of range. The test expects them
    // replaced by version 8, 12 fps and one frame.
    const unsigned size = opened.document.WriteToBuffer(&out, 0, 0, 0, 0, rect, -5.0f, 0);
    ASSERT_GT(size, 12u);
    const Bytes written(out, out + size);
    std::free(out);
    EXPECT_EQ(written[3], 8);
    OpenedMovie reopened(written);
    ASSERT_NE(reopened.opened, 0u);
    EXPECT_EQ(reopened.document.GetOpenedFileHeaderPtr()->frameRate, 12);
    EXPECT_EQ(reopened.document.GetOpenedFileHeaderPtr()->frameCount, 1);
    // With no compression, the declared length at offset 4 equals the number of bytes returned.
    EXPECT_EQ(ReadU32(written.data() + 4), size);
}

TEST(WritePipeline, CompressedOutputReopensWithTheSameTags) {
    // 200 identical bytes compress well, so the compressed output must be smaller than the plain
    // source.
    Bytes source = movie(8, {tag(12, Bytes(200, 0x07)), tag(1, {})});
    OpenedMovie opened(source);
    ASSERT_NE(opened.opened, 0u);
    const WriteResult packed = WriteOnce(opened.document, 0, 1, 0);
    ASSERT_NE(packed.size, 0u);
    EXPECT_EQ(std::string(packed.bytes.begin(), packed.bytes.begin() + 3), "CWS");
    EXPECT_LT(packed.size, source.size());
    const Movie parsed = ParseMovie(packed.bytes);
    ASSERT_TRUE(parsed.valid);
    // After decompression the records read back as the action tag, ShowFrame and End, with the
    // action body unchanged.
    ASSERT_EQ(parsed.records.size(), 3u);
    EXPECT_EQ(parsed.records[0].body, Bytes(200, 0x07));
}

// A DefineButtonSound whose sounds are all unwritable is left out of the write and counted;
// each write tries it again.
TEST(WritePipeline, AButtonSoundWithoutWritableSoundsIsSkippedByEachWrite) {
    // A DefineButtonSound for button 3 with all four state sound ids 0, so none of its sounds can
    // be written. The movie also defines button 3 with an empty two-byte body.
    Bytes buttonSound = u16le(3);
    for (int i = 0; i < 4; ++i)
        buttonSound = concat({buttonSound, u16le(0)});
    OpenedMovie opened(
        movie(8, {tag(7, concat({u16le(3), bytes({0, 0})})), tag(17, buttonSound), tag(1, {})}));
    ASSERT_NE(opened.opened, 0u);
    // Two writes in a row: each one leaves tag 17 out, and the ignored count stays at 1 rather
    // than growing with each write.
    for (int write = 0; write < 2; ++write) {
        const Movie parsed = ParseMovie(WriteOnce(opened.document, 0, 0, 0).bytes);
        ASSERT_TRUE(parsed.valid);
        for (const Record& record : parsed.records)
            EXPECT_NE(record.code, 17);
        EXPECT_EQ((*opened.document.GetIgnoredTagsPtr())[17], 1);
    }
}

TEST(WritePipeline, FilesGetTheWholeMovieInOneWrite) {
    OpenedMovie opened(movie(8, {tag(12, Bytes(10, 1)), tag(1, {})}));
    ASSERT_NE(opened.opened, 0u);
    // tmpfile opens for update, so the written bytes can be read back after rewind.
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    _VyRect rect{0, 0, 100, 80};
    const unsigned size = opened.document.WriteToFile(file, 0, 0, 0, 8, rect, 12.0f, 1);
    // The returned size must equal the file position, so every byte the write reports was actually
    // written.
    EXPECT_EQ(static_cast<long>(size), std::ftell(file));
    std::rewind(file);
    CHalvane converter;
    FILE* output = std::tmpfile();
    // Reading the file back through ConvertFile must see a movie of the same size.
    EXPECT_EQ(converter.ConvertFile(file, output, -1, -1, -1, -1), size);
    std::fclose(output);
    std::fclose(file);
}

// A file that takes fewer bytes than the movie (a full disk, a stream not open for writing)
// fails the write instead of reporting the movie's size.
TEST(WritePipeline, AFileThatRefusesTheBytesFailsTheWrite) {
    OpenedMovie opened(movie(8, {tag(12, Bytes(10, 1)), tag(1, {})}));
    ASSERT_NE(opened.opened, 0u);
    // mkstemp creates the file; fdopen with "rb" gives a stream that refuses writes, so the write
    // must return 0.
    char path[] = "/tmp/write_pipeline_XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    FILE* readOnly = fdopen(descriptor, "rb");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(opened.document.WriteToFile(readOnly, 0, 0, 0, 8), 0u);
    std::fclose(readOnly);
    std::remove(path);
}

// Without a colour of its own before the first frame, the movie gets the document's background
// right after the header.
TEST(WritePipeline, TheDocumentBackgroundFollowsTheHeader) {
    // A new document with only one ShowFrame added; it has no SetBackgroundColor tag of its own.
    CHalvane document;
    document.AddTag(1, 0, 0, nullptr, 0, 0);
    const WriteResult written = WriteOnce(document, 1, 0, 0);
    ASSERT_NE(written.size, 0u);
    const Movie parsed = ParseMovie(written.bytes);
    ASSERT_TRUE(parsed.valid);
    EXPECT_EQ(parsed.magic, "QXF");
    ASSERT_FALSE(parsed.records.empty());
    // Record 9 (SetBackgroundColor) must come first, carrying white, ahead of the ShowFrame.
    EXPECT_EQ(parsed.records[0].code, 9);
    EXPECT_EQ(parsed.records[0].body, bytes({0xFF, 0xFF, 0xFF}));
}

// A built movie with another frame rectangle (twips) and 8.8 frame rate in its header.
Bytes WithFrame(const Bytes& built, _VyRect twips, uint16_t rate88) {
    // The builder writes a 9-byte RECT followed by a 2-byte 8.8 rate. Those 11 bytes after the
    // 8-byte head are replaced by the new RECT and rate.
    constexpr size_t kBuiltFrameFields = 9 + 2; // the builder's RECT and rate
    CBitStreamBase writer;
    writer.WriteRect(&twips);
    writer.WriteUInt16(rate88);
    // The 8-byte head is kept, then the length at offset 4 is patched to the new size, because the
    // new RECT may take a different number of bytes.
    Bytes result(built.begin(), built.begin() + 8);
    result.insert(result.end(), writer.GetBuffer(), writer.GetBuffer() + writer.GetBufferSize());
    result.insert(result.end(), built.begin() + 8 + kBuiltFrameFields, built.end());
    const Bytes length = tarvo::test::u32le(static_cast<uint32_t>(result.size()));
    std::copy(length.begin(), length.end(), result.begin() + 4);
    return result;
}

// 29.97 frames per second and a stage of -13..2013 by -7..1509 twips survive a write that
// chooses neither; a chosen rate or rectangle is written as chosen.
TEST(WritePipeline, TheOpenedExactRateAndRectangleAreWrittenUnlessChosen) {
    const _VyRect stage{-13, -7, 2013, 1509};
    // In 8.8 form, 0x1D is 29 and 0xF8 is 248/256, so the rate is 29.96875, the closest value to
    // 29.97.
    const uint16_t rate = 0x1DF8;
    const Bytes source = WithFrame(movie(8, {tag(1, {})}), stage, rate);
    struct Case {
        const char* name;
        void (*choose)(CHalvane&);
        _VyRect twips;
        uint16_t rate88;
    } cases[] = {
        {"nothing chosen", [](CHalvane&) {}, stage, rate},
        {"the opened rate", [](CHalvane& d) { d.SetOutputFormat(0, 0, 0, 8, 0.0f, 0, 0); }, stage,
         rate},
        {"a rate of 24", [](CHalvane& d) { d.SetOutputFormat(0, 0, 0, 8, 24.0f, 0, 0); }, stage,
         0x1800},
        {"a rectangle", [](CHalvane& d) { d.SetOutputFrameRect(0, 100, 0, 50); },
         _VyRect{0, 0, 2000, 1000}, rate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedMovie opened(source);
        ASSERT_NE(opened.opened, 0u);
        // The opened header holds the rate as an integer, truncated to 29. The exact 8.8 value
        // must still reach the output.
        EXPECT_EQ(opened.document.GetOpenedFileHeaderPtr()->frameRate, 29);
        c.choose(opened.document);
        // The output header's values, as the converter writes.
        unsigned char* out = nullptr;
        // This WriteToBuffer call passes no rectangle, rate or frame count, so the write takes its
        // frame values from the opened movie or from the choices made above.
        const unsigned size = opened.document.WriteToBuffer(&out, 0, 0, 0, 8);
        const Bytes written(out, out + size);
        std::free(out);
        const tarvo::test::MovieFrame frame = tarvo::test::readMovieFrame(written);
        ASSERT_TRUE(frame.valid);
        EXPECT_EQ(frame.xmin, c.twips.xmin);
        EXPECT_EQ(frame.ymin, c.twips.ymin);
        EXPECT_EQ(frame.xmax, c.twips.xmax);
        EXPECT_EQ(frame.ymax, c.twips.ymax);
        EXPECT_EQ(frame.rate88, c.rate88);
    }
}

// FileAttributes opens every SWF output, also in front of the high-quality action the write
// adds; the QXF layout keeps that action ahead.
TEST(WritePipeline, FileAttributesIsTheFirstTagOfAnSWFOutput) {
    // FileAttributes (69) with flag byte 0x08, then a ShowFrame. SetHighQuality makes the write
    // add an action tag (12).
    const Bytes source = movie(8, {tag(69, bytes({0x08, 0, 0, 0})), tag(1, {})});
    for (signed char toQXF : {0, 1}) {
        SCOPED_TRACE(toQXF ? "QXF" : "SWF");
        OpenedMovie opened(source);
        ASSERT_NE(opened.opened, 0u);
        opened.document.SetHighQuality(2, 1);
        const Movie parsed = ParseMovie(WriteOnce(opened.document, toQXF, 0, 0).bytes);
        ASSERT_TRUE(parsed.valid);
        std::vector<uint16_t> codes;
        for (const Record& record : parsed.records)
            if (record.code == 69 || record.code == 12)
                codes.push_back(record.code);
        // In SWF, FileAttributes precedes the added action and is the very first record. The QXF
        // layout puts the action ahead of it.
        const std::vector<uint16_t> expected =
            toQXF ? std::vector<uint16_t>{12, 69} : std::vector<uint16_t>{69, 12};
        EXPECT_EQ(codes, expected);
        if (!toQXF) {
            EXPECT_EQ(parsed.records.front().code, 69);
        }
    }
}

} // namespace
