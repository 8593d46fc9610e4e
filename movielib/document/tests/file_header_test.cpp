// Movie file headers: the SWF, QXF and QXT forms, compressed bodies, the QXW wrapper, header
// writing and the output file-type choices.

#include "CHalvane.h"
#include "case_rows.h"
#include "document_fixtures.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace document_test;
using tarvo::test::bytes;
using tarvo::test::concat;

// Frame fields shared by most cases: a rectangle of 0..11000 by 0..8000 twips, a frame rate of
// fraction 0 and whole part 12, and 3 frames. Several tests expect the reader's current pointer to
// be 8 + kFields.size() after the parse, that is, right after these fields.
const Bytes kFields = frameFields(rectRecord(0, 11000, 0, 8000), 0, 12, 3);

// Holds every output of ParseHeaderFromBuffer. The single-byte fields start at 9 so that a case
// can tell whether the parse set them at all. The refusal table relies on this for wrapped, which
// stays 9 when the input is refused before the wrapper is looked at.
struct Parsed {
    unsigned char ok = 0;
    FlashFileHeader_s header{};
    unsigned char wrapped = 9;
    unsigned int wrapperWord = 0;
    unsigned char wrapperFlag = 9;
    unsigned char* rawPayload = nullptr;
    unsigned char* movie = nullptr;
    unsigned char allocated = 9;
    unsigned int declared = 0;

    // rawPayload is always released. movie is released only when allocated is 1. When allocated is
    // 0, movie points into the caller's input: in the plain-movie case it equals data.data().
    ~Parsed() {
        std::free(rawPayload);
        if (allocated == 1)
            std::free(movie);
    }
};

// Passes every out pointer, so each test sees all outputs. The vector's size is narrowed to the
// unsigned length the parser takes.
void Parse(CHalvane& doc, Bytes& data, Parsed& out) {
    out.ok = doc.ParseHeaderFromBuffer(data.data(), static_cast<unsigned>(data.size()), &out.header,
                                       &out.wrapped, &out.wrapperWord, &out.wrapperFlag,
                                       &out.rawPayload, &out.movie, &out.allocated, &out.declared);
}

// Each movie is 100 bytes: the 8 fixed bytes plus kFields zero-padded to 92. With 20 extra 0xEE
// bytes after it, the file type gains 0x10 (0x01 becomes 0x11) and the reader's end moves to byte
// 120. With no extra bytes, the file type stays 0x01 and the end is at the declared 100. In both
// rows the movie is used in place (allocated 0).
TEST(FileHeaderParse, PlainMovieCoversTrailingBytesAndStopsAtTheDeclaredLengthOtherwise) {
    struct Case {
        size_t trailing;
        uint8_t fileType;
    } cases[] = {{0, 0x01}, {20, 0x11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        Bytes body = kFields;
        body.resize(92, 0);
        Bytes data = plainMovie("FWS", 8, body);
        data.insert(data.end(), c.trailing, 0xEE);
        CHalvane doc;
        Parsed parsed;
        Parse(doc, data, parsed);
        ASSERT_EQ(parsed.ok, 1);
        EXPECT_EQ(parsed.header.fileType, c.fileType);
        EXPECT_EQ(parsed.declared, 100u);
        EXPECT_EQ(parsed.header.headerLength, 8);
        EXPECT_EQ(parsed.movie, data.data());
        EXPECT_EQ(parsed.allocated, 0);
        EXPECT_EQ(doc.GetInputBufferEndPtr(), data.data() + 100 + c.trailing);
        EXPECT_EQ(doc.GetInputBufferCurPtr(), data.data() + 8 + kFields.size());
    }
}

TEST(FileHeaderParse, ReaderNeverExtendsPastTheDataWhenTheDeclaredLengthIsLarger) {
    // The fourth argument declares 1000 bytes, but the data holds only the 8-byte header and
    // kFields. The test expects the end pointer to be clamped to the real size.
    Bytes data = plainMovie("FWS", 6, kFields, 1000);
    CHalvane doc;
    Parsed parsed;
    Parse(doc, data, parsed);
    ASSERT_EQ(parsed.ok, 1);
    EXPECT_EQ(doc.GetInputBufferEndPtr(), data.data() + data.size());
}

TEST(FileHeaderParse, FrameRectangleInWholePixelsAndIntegerFrameRate) {
    struct Case {
        int xmin, xmax, ymin, ymax;
        uint8_t fraction, integer;
        _VyRect pixels;
        uint16_t rate;
    } cases[] = {
        {0, 4800, 0, 3200, 0, 24, {0, 0, 240, 160}, 24},
        {0, 4810, 0, 3219, 0x80, 12, {0, 0, 240, 160}, 12},
        {-30, 19, -41, 39, 0xFF, 0, {-1, -2, 0, 1}, 0},
    };
    // Coordinates are stored in twips and come back divided by 20, with the remainder dropped
    // toward zero. For example, 4810 and 3219 give 240 and 160, and -30, -41, 19 and 39 give -1,
    // -2, 0 and 1. The rate keeps only its whole part, so fraction 0x80 with 12 reads as 12, and
    // 0xFF with 0 reads as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        Bytes data = plainMovie(
            "FWS", 8,
            frameFields(rectRecord(c.xmin, c.xmax, c.ymin, c.ymax), c.fraction, c.integer, 1));
        CHalvane doc;
        Parsed parsed;
        Parse(doc, data, parsed);
        ASSERT_EQ(parsed.ok, 1);
        EXPECT_EQ(parsed.header.frameRect.xmin, c.pixels.xmin);
        EXPECT_EQ(parsed.header.frameRect.ymin, c.pixels.ymin);
        EXPECT_EQ(parsed.header.frameRect.xmax, c.pixels.xmax);
        EXPECT_EQ(parsed.header.frameRect.ymax, c.pixels.ymax);
        EXPECT_EQ(parsed.header.frameRate, c.rate);
        EXPECT_EQ(parsed.header.frameCount, 1);
    }
}

TEST(FileHeaderParse, QxfCarriesItsDeviceBytesAndQxtHasNone) {
    // qxfFields(7, 0xAB, 2, 1, 3) supplies, in order, the content class, a byte that fills the
    // 40-byte device block (both index 0 and index 39 are checked), the preview count, the
    // selectable-UI flag and the unicode type. After all of them the reader stands at the end of
    // the data.
    Bytes qxf = plainMovie("QXF", 3, concat({kFields, qxfFields(7, 0xAB, 2, 1, 3)}));
    Bytes qxt = plainMovie("QXT", 3, kFields);
    CHalvane doc;
    Parsed parsed;
    Parse(doc, qxf, parsed);
    ASSERT_EQ(parsed.ok, 1);
    EXPECT_EQ(parsed.header.fileType, 0x02);
    EXPECT_EQ(parsed.header.contentClass, 7);
    EXPECT_EQ(parsed.header.deviceBlock[0], 0xAB);
    EXPECT_EQ(parsed.header.deviceBlock[39], 0xAB);
    EXPECT_EQ(parsed.header.previewCount, 2);
    EXPECT_EQ(parsed.header.selectableUI, 1);
    EXPECT_EQ(parsed.header.unicodeType, 3);
    EXPECT_EQ(doc.GetInputBufferCurPtr(), qxf.data() + qxf.size());

    // The same document then parses the QXT form. It gets file type 0x03 and content class 0, and
    // the reader stops right after kFields. So nothing past the frame fields is taken as device
    // bytes, and nothing from the QXF parse carries over.
    Parsed text;
    Parse(doc, qxt, text);
    ASSERT_EQ(text.ok, 1);
    EXPECT_EQ(text.header.fileType, 0x03);
    EXPECT_EQ(text.header.contentClass, 0);
    EXPECT_EQ(doc.GetInputBufferCurPtr(), qxt.data() + 8 + kFields.size());
}

TEST(FileHeaderParse, CompressedMoviesInflateIntoTheirPlainForm) {
    struct Case {
        const char* plainMagic;
        const char* packedMagic;
        Bytes extra;
        uint8_t fileType;
    } cases[] = {
        {"FWS", "CWS", {}, 0x21},
        {"QXF", "QXC", qxfFields(1, 2, 3, 0, 1), 0x22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plainMagic);
        // Each body ends with a ShowFrame and an End tag. The reader's current pointer must stop
        // before these two tags, right after the header fields and any QXF bytes.
        Bytes tags = concat({tarvo::test::tag(1, {}), tarvo::test::tag(0, {})});
        Bytes plain = plainMovie(c.plainMagic, 8, concat({kFields, c.extra, tags}));
        Bytes packed = compressMovie(plain, c.packedMagic);
        CHalvane doc;
        Parsed parsed;
        Parse(doc, packed, parsed);
        ASSERT_EQ(parsed.ok, 1) << c.packedMagic;
        // A compressed type is its plain type plus 0x20: 0x01 becomes 0x21 and 0x02 becomes 0x22.
        // The movie is a new buffer (allocated 1) that holds the whole plain form, including its
        // 8-byte header.
        EXPECT_EQ(parsed.header.fileType, c.fileType);
        EXPECT_EQ(parsed.header.compressed, 1);
        EXPECT_EQ(parsed.allocated, 1);
        ASSERT_NE(parsed.movie, nullptr);
        EXPECT_EQ(Bytes(parsed.movie, parsed.movie + plain.size()), plain);
        EXPECT_EQ(doc.GetInputBufferEndPtr(), parsed.movie + plain.size());
        EXPECT_EQ(doc.GetInputBufferCurPtr(), parsed.movie + plain.size() - tags.size());
    }
}

TEST(FileHeaderParse, CutCompressedBodyEndsTheReaderAtTheInflatedBytes) {
    // Pseudo-random filler from a linear congruential step. Because it barely compresses, halving
    // the packed stream cuts well into the movie rather than into a short run of repeated bytes.
    Bytes noise(5000);
    uint32_t state = 12345;
    for (uint8_t& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    Bytes plain = plainMovie("FWS", 8, concat({kFields, noise}));
    Bytes packed = compressMovie(plain, "CWS");
    // Only half the packed bytes remain. The parse must still succeed, and the reader's end must
    // fall strictly between the end of the frame fields and the full plain size, wherever the cut
    // stream stopped inflating.
    packed.resize(packed.size() / 2);
    CHalvane doc;
    Parsed parsed;
    Parse(doc, packed, parsed);
    ASSERT_EQ(parsed.ok, 1);
    ptrdiff_t covered = doc.GetInputBufferEndPtr() - parsed.movie;
    EXPECT_GT(covered, 8 + static_cast<ptrdiff_t>(kFields.size()));
    EXPECT_LT(covered, static_cast<ptrdiff_t>(plain.size()));
}

// The bytes zlib's own inflate yields from a stream, the checked form behind its header.
Bytes InflatedByZlib(const Bytes& stream) {
    // Output is capped at 64 KiB, which is far more than the small test movie needs.
    Bytes out(1 << 16);
    z_stream inflater{};
    // An empty result stands for "zlib yields nothing", which the caller compares with the
    // parser's refusal.
    if (inflateInit(&inflater) != Z_OK)
        return {};
    inflater.next_in = const_cast<Bytef*>(stream.data());
    inflater.avail_in = static_cast<uInt>(stream.size());
    inflater.next_out = out.data();
    inflater.avail_out = static_cast<uInt>(out.size());
    // The return code is ignored on purpose. If only the trailing check value is wrong, zlib has
    // already written the data and counted it in total_out. A header that zlib rejects leaves
    // total_out at 0.
    inflate(&inflater, Z_FINISH);
    out.resize(inflater.total_out);
    inflateEnd(&inflater);
    return out;
}

// The body is inflated without its check value, behind its two header bytes: every pair of
// them opens exactly when zlib yields the movie from the stream, whatever the check value says.
TEST(FileHeaderParse, EveryStreamHeaderOpensExactlyWhenZlibYieldsTheBody) {
    const Bytes plain =
        plainMovie("FWS", 8, concat({kFields, tarvo::test::tag(1, {}), tarvo::test::tag(0, {})}));
    const Bytes packed = compressMovie(plain, "CWS");
    // The movie without its 8 header bytes: the part that the zlib stream after the CWS header
    // carries.
    const Bytes body(plain.begin() + 8, plain.end());
    unsigned accepted = 0;
    for (bool rightCheckValue : {true, false}) {
        SCOPED_TRACE(testing::Message() << "right check value " << +rightCheckValue);
        // All 65536 values of the two zlib header bytes, which sit at offsets 8 and 9, right after
        // the 8-byte movie header.
        for (unsigned header = 0; header < 0x10000; ++header) {
            Bytes file = packed;
            file[8] = static_cast<uint8_t>(header >> 8);
            file[9] = static_cast<uint8_t>(header);
            // Flipping the last byte spoils the stream's trailing check value while leaving the
            // deflated data intact.
            if (!rightCheckValue)
                file.back() ^= 0xFF;
            const Bytes inflated = InflatedByZlib(Bytes(file.begin() + 8, file.end()));
            CHalvane doc;
            Parsed parsed;
            Parse(doc, file, parsed);
            // The parser must accept exactly when zlib yields bytes, and whenever it accepts, both
            // must yield the same body.
            ASSERT_EQ(parsed.ok, inflated.empty() ? 0 : 1) << std::hex << header;
            if (!parsed.ok)
                continue;
            ASSERT_EQ(inflated, body) << std::hex << header;
            EXPECT_EQ(Bytes(parsed.movie + 8, doc.GetInputBufferEndPtr()), body);
            ++accepted;
        }
    }
    // Deflate with any of the eight window sizes and any of the four levels the flag byte
    // names, without a dictionary, the check bits making a multiple of 31.
    EXPECT_EQ(accepted, 2u * 8 * 4);
}

TEST(FileHeaderParse, HugeDeclaredLengthOfACompressedMovieAllocatesOnlyWhatItsBytesCanHold) {
    Bytes plain = plainMovie("FWS", 8, concat({kFields, tarvo::test::tag(0, {})}));
    Bytes packed = compressMovie(plain, "CWS");
    // Bytes 4 to 7 hold the declared length, little-endian. Setting all four to 0xFF declares
    // 0xFFFFFFFF, yet the reader must end at the inflated size.
    packed[4] = packed[5] = packed[6] = 0xFF;
    packed[7] = 0xFF;
    CHalvane doc;
    Parsed parsed;
    Parse(doc, packed, parsed);
    ASSERT_EQ(parsed.ok, 1);
    EXPECT_EQ(parsed.declared, 0xFFFFFFFFu);
    EXPECT_EQ(doc.GetInputBufferEndPtr(), parsed.movie + plain.size());
}

TEST(FileHeaderParse, WrapperVersionDecidesWhetherThePayloadIsParsed) {
    Bytes movie = plainMovie("FWS", 8, kFields);
    struct Case {
        uint8_t version, flag;
        bool parsed;
    } cases[] = {{3, 1, true}, {4, 0, true}, {4, 1, false}, {7, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        Bytes data = wrapPayload(c.version, c.flag, movie);
        CHalvane doc;
        Parsed parsed;
        Parse(doc, data, parsed);
        ASSERT_EQ(parsed.ok, 1);
        EXPECT_EQ(parsed.wrapped, 1);
        // In both branches the header's magic reports the wrapper, "QXW", even when the payload's
        // file type is filled in.
        EXPECT_EQ(std::memcmp(parsed.header.magic, "QXW", 3), 0);
        if (c.parsed) {
            EXPECT_EQ(parsed.wrapperFlag, 0);
            EXPECT_EQ(parsed.header.fileType, 0x01);
            EXPECT_EQ(parsed.movie, data.data() + 34);
            EXPECT_EQ(parsed.rawPayload, nullptr);
        } else {
            EXPECT_EQ(parsed.wrapperFlag, c.flag | 2);
            ASSERT_NE(parsed.rawPayload, nullptr);
            EXPECT_EQ(std::memcmp(parsed.rawPayload, movie.data(), movie.size()), 0);
        }
    }
}

TEST(FileHeaderParse, RefusesWhatCannotBeAMovie) {
    Bytes movie = plainMovie("FWS", 8, kFields);
    Bytes badTag = wrapPayload(3, 0, movie);
    // Byte 8 lies inside the wrapper's "SWF" mark.
    badTag[8] = 'X';
    Bytes packed = compressMovie(movie, "CWS");
    Bytes shortPacked = packed;
    // The declared length is set to 7, one less than the fixed header.
    shortPacked[4] = 7;
    shortPacked[5] = shortPacked[6] = shortPacked[7] = 0;
    Bytes wrapped = wrapPayload(3, 0, movie);
    // A CWS header declaring 100 bytes, followed by six bytes that the test expects to inflate to
    // nothing.
    Bytes garbage = bytes({'C', 'W', 'S', 8, 100, 0, 0, 0, 1, 2, 3, 4, 5, 6});
    // Each refused input next to the input it was made from, which parses: the one change is
    // what the refusal is for. How far the parse came before it refused pins the refusal down:
    // whether it passed the wrapper (wrapped stays 9 when refused before the wrapper is looked
    // at) and the declared length it read (0 when refused before the movie's own header).
    struct Case {
        const char* name;
        Bytes refused;
        Bytes madeFrom; // empty: no parsing input is one change away
        unsigned char wrapped;
        unsigned int declared;
    } cases[] = {
        {"fewer than 8 bytes", bytes({'F', 'W', 'S', 8, 20, 0, 0}), {}, 9, 0},
        {"unknown magic", plainMovie("ABC", 8, kFields), movie, 0, 0},
        {"wrapper cut inside its 34 bytes", Bytes(wrapped.begin(), wrapped.begin() + 20), wrapped,
         0, 0},
        {"wrapper without its \"SWF\"", badTag, wrapped, 0, 0},
        {"wrapped payload under 8 bytes",
         wrapPayload(3, 0, bytes({'F', 'W', 'S', 8, 5})),
         {},
         1,
         0},
        {"declared payload under 8 bytes", wrapPayload(3, 0, movie, 6), wrapped, 1, 0},
        {"compressed, declared length below 8", shortPacked, packed, 0, 7},
        {"compressed stream that inflates to nothing", garbage, {}, 0, 100},
    };
    // Each refused input must yield no raw payload, and must leave wrapped and declared where the
    // table says. Its source input is then parsed on a separate document, which must accept it.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHalvane doc;
        Parsed parsed;
        Parse(doc, c.refused, parsed);
        EXPECT_EQ(parsed.ok, 0);
        EXPECT_EQ(parsed.rawPayload, nullptr);
        EXPECT_EQ(parsed.wrapped, c.wrapped);
        EXPECT_EQ(parsed.declared, c.declared);
        if (c.madeFrom.empty())
            continue;
        CHalvane control;
        Parsed accepted;
        Parse(control, c.madeFrom, accepted);
        EXPECT_EQ(accepted.ok, 1) << "the input the refused one was made from";
    }
    // The fixed part alone is a header whose frame fields read as zero.
    Bytes fixedOnly(movie.begin(), movie.begin() + 8);
    CHalvane doc;
    Parsed parsed;
    Parse(doc, fixedOnly, parsed);
    // Eight bytes are enough for the parse to accept; the frame fields are not required.
    EXPECT_EQ(parsed.ok, 1);
    EXPECT_EQ(parsed.header.frameCount, 0);
}

TEST(FileHeaderParse, WithoutAPlaceForTheMovieTheInflatedBufferIsReleasedAfterTheQxfBytes) {
    Bytes plain = plainMovie("QXF", 4, concat({kFields, qxfFields(5, 6, 7, 1, 2)}));
    Bytes packed = compressMovie(plain, "QXC");
    CHalvane doc;
    FlashFileHeader_s header{};
    unsigned char allocated = 9;
    // Only the header and allocated get out pointers; every other output is null.
    ASSERT_EQ(doc.ParseHeaderFromBuffer(packed.data(), static_cast<unsigned>(packed.size()),
                                        &header, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        &allocated, nullptr),
              1);
    // With no place to hand the movie back, allocated reads 0 and the document keeps no input
    // start. Yet the QXF fields (content class 5, block byte 6, unicode type 2) were read from the
    // inflated bytes first.
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(header.contentClass, 5);
    EXPECT_EQ(header.deviceBlock[0], 6);
    EXPECT_EQ(header.unicodeType, 2);
    EXPECT_EQ(doc.GetInputBufferStartPtr(), nullptr);
}

// Holds the outputs of ParseHeaderFromFile that the tests check. The destructor frees body, so a
// failed case must leave it null.
struct FileParsed {
    unsigned char ok = 0;
    FlashFileHeader_s header{};
    unsigned char wrapped = 9;
    unsigned char* body = nullptr;
    unsigned int bytesRead = 0;
    unsigned int declared = 0;
    ~FileParsed() { std::free(body); }
};

void ParseFile(CHalvane& doc, const Bytes& data, FileParsed& out) {
    // Writes the bytes to an anonymous temporary file and rewinds it, so the parser reads from
    // offset 0. The file is closed right after the parse, so only the returned body keeps the
    // movie's bytes.
    FILE* file = std::tmpfile();
    std::fwrite(data.data(), 1, data.size(), file);
    std::rewind(file);
    out.ok = doc.ParseHeaderFromFile(file, &out.header, &out.wrapped, nullptr, nullptr, nullptr,
                                     &out.body, nullptr, &out.bytesRead, &out.declared);
    std::fclose(file);
}

TEST(FileHeaderParse, FromAFileTheBodyHoldsTheMovieAfterItsFirstEightBytes) {
    // A QXF movie whose device block is filled with 9, followed by 30 zero bytes after its fields.
    // It is fed to the file parser plain, compressed as QXC, and inside a version-2 wrapper.
    Bytes plain = plainMovie("QXF", 5, concat({kFields, qxfFields(1, 9, 0, 0, 0), Bytes(30, 0)}));
    struct Case {
        Bytes data;
        uint8_t fileType;
        unsigned bytesRead;
    } cases[] = {
        {plain, 0x02, static_cast<unsigned>(plain.size())},
        {compressMovie(plain, "QXC"), 0x22,
         static_cast<unsigned>(compressMovie(plain, "QXC").size())},
        {wrapPayload(2, 0, plain), 0x02, static_cast<unsigned>(plain.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        CHalvane doc;
        FileParsed parsed;
        ParseFile(doc, c.data, parsed);
        ASSERT_EQ(parsed.ok, 1);
        // Unlike the buffer parse, a wrapped file reports the payload's magic, QXF, rather than
        // QXW. Only the compressed row reports QXC.
        EXPECT_EQ(std::memcmp(parsed.header.magic, c.fileType & 0x20 ? "QXC" : "QXF", 3), 0);
        EXPECT_EQ(parsed.header.fileType, c.fileType);
        EXPECT_EQ(parsed.header.deviceBlock[3], 9);
        EXPECT_EQ(parsed.bytesRead, c.bytesRead);
        ASSERT_NE(parsed.body, nullptr);
        // body starts after the first 8 bytes of the movie. For QXC it holds the inflated movie
        // past its plain header.
        EXPECT_EQ(Bytes(parsed.body, parsed.body + plain.size() - 8),
                  Bytes(plain.begin() + 8, plain.end()));
    }
}

TEST(FileHeaderParse, FromAFileShortOrUnknownDataFails) {
    Bytes plain = plainMovie("FWS", 5, kFields);
    // Two bytes short of the length declared in its own header.
    Bytes cut(plain.begin(), plain.end() - 2);
    // Each refused file next to the file it was made from, which parses, and the declared length
    // read before the refusal: only a body shorter than its header says gets as far as reading it.
    struct Case {
        const char* name;
        Bytes refused;
        Bytes madeFrom;
        unsigned int declared;
    } cases[] = {
        {"body cut short of its declared length", cut, plain, static_cast<unsigned>(plain.size())},
        {"unknown magic", plainMovie("QXT", 5, kFields), plain, 0},
        {"fewer than 8 bytes", bytes({'F', 'W', 'S'}), plain, 0},
        {"wrapper declaring no payload", wrapPayload(3, 0, plain, 0), wrapPayload(3, 0, plain), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHalvane doc;
        FileParsed parsed;
        ParseFile(doc, c.refused, parsed);
        EXPECT_EQ(parsed.ok, 0);
        EXPECT_EQ(parsed.body, nullptr);
        // Only the cut body gets past the header checks: it reports the full plain size as its
        // declared length. Every other case reports 0, and wrapped stays 0 in all four, the
        // wrapper case included.
        EXPECT_EQ(parsed.declared, c.declared);
        EXPECT_EQ(parsed.wrapped, 0);
        CHalvane control;
        FileParsed accepted;
        ParseFile(control, c.madeFrom, accepted);
        EXPECT_EQ(accepted.ok, 1) << "the file the refused one was made from";
    }
}

TEST(FileHeaderWrite, ExplicitValuesWriteTheChosenFormAndRecordItInTheOutputHeader) {
    struct Case {
        uint8_t toQXF, compressed, postArea, version;
        const char* magic;
        uint8_t versionByte;
        uint8_t fileType;
    } cases[] = {
        {0, 0, 0, 8, "FWS", 8, 0x01}, {0, 1, 0, 6, "CWS", 6, 0x21}, {1, 0, 1, 2, "QXF", 1, 0x12},
        {1, 1, 0, 5, "QXC", 5, 0x22}, {1, 0, 0, 0, "QXF", 1, 0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        CHalvane doc;
        uint8_t out[128] = {};
        uint8_t block[40];
        std::memset(block, 0x5A, sizeof block);
        // This rectangle is already in twips and is written as rectRecord encodes it.
        _VyRect twips{0, 0, 4800, 3200};
        uint8_t* end = doc.WriteFileHeaderToBuffer(out, c.toQXF, c.compressed, c.postArea,
                                                   c.version, 777, twips, 24, 9, 3, 4, 1, 2, block);
        Bytes rect = rectRecord(0, 4800, 0, 3200);
        // 8 fixed bytes, then the rectangle, then 2 rate bytes and 2 count bytes, plus 45 bytes
        // for QXF: the content class, the 40-byte block and 4 more bytes.
        ASSERT_EQ(static_cast<size_t>(end - out), 12 + rect.size() + (c.toQXF ? 45u : 0u));
        EXPECT_EQ(std::memcmp(out, c.magic, 3), 0);
        EXPECT_EQ(out[3], c.versionByte);
        EXPECT_EQ(doc.GetOutputVersion(), c.version);
        EXPECT_EQ(doc.GetOutputFileHeaderPtr()->fileType, c.fileType);
        EXPECT_EQ(Bytes(out + 4, out + 8), tarvo::test::u32le(777));
        EXPECT_EQ(Bytes(out + 8, out + 8 + rect.size()), rect);
        // The rate as fraction 0 and whole part 24, then the frame count 9 as a little-endian
        // 16-bit value.
        EXPECT_EQ(Bytes(out + 8 + rect.size(), out + 12 + rect.size()), bytes({0, 24, 9, 0}));
        if (c.toQXF) {
            const uint8_t* device = out + 12 + rect.size();
            EXPECT_EQ(device[0], 3);
            EXPECT_EQ(device[1], 0x5A);
            EXPECT_EQ(device[40], 0x5A);
            // The last four QXF bytes begin with the preview count 4 and the selectable flag 1.
            EXPECT_EQ(Bytes(device + 41, device + 45), bytes({4, 1, 0x20, 0}));
        }
    }
}

TEST(FileHeaderWrite, OutputHeaderIsWrittenInTwipsAndReadsBackAsTheSamePixels) {
    for (uint8_t fileType : {uint8_t{0x01}, uint8_t{0x22}}) {
        SCOPED_TRACE(testing::Message() << "file type " << +fileType);
        CHalvane doc;
        _VyRect pixels{0, 0, 550, 400};
        // Takes pixels: 550 by 400 is written as 11000 by 8000 twips, which is the rectangle
        // GetFileHeaderSize is given to predict the length.
        doc.SetOutputFileSetting(fileType & 0x0F, fileType & 0x20, 7, pixels, 30, 12, 4, 2, 1, 3);
        // Set after the settings call, yet still written, so the writer takes the block from the
        // output header.
        doc.GetOutputFileHeaderPtr()->deviceBlock[5] = 0x77;
        uint8_t out[128] = {};
        uint8_t* end = doc.WriteFileHeaderToBuffer(out, 4321);
        _VyRect twips{0, 0, 11000, 8000};
        EXPECT_EQ(static_cast<unsigned>(end - out),
                  doc.GetFileHeaderSize(fileType == 0x22, 0, &twips));
        // Read it back as the plain form with nothing after the header.
        Bytes written(out, end);
        // Turns "QXC" into "QXF", so the reader takes the bytes as a plain header instead of
        // inflating the nothing that follows.
        if (fileType & 0x20)
            written[2] = 'F';
        CHalvane reader;
        Parsed parsed;
        Parse(reader, written, parsed);
        ASSERT_EQ(parsed.ok, 1);
        EXPECT_EQ(parsed.declared, 4321u);
        EXPECT_EQ(parsed.header.version, 7);
        EXPECT_EQ(parsed.header.frameRect.xmax, 550);
        EXPECT_EQ(parsed.header.frameRect.ymax, 400);
        EXPECT_EQ(parsed.header.frameRate, 30);
        EXPECT_EQ(parsed.header.frameCount, 12);
        if (fileType == 0x22) {
            EXPECT_EQ(parsed.header.contentClass, 4);
            EXPECT_EQ(parsed.header.deviceBlock[5], 0x77);
            EXPECT_EQ(parsed.header.previewCount, 2);
            EXPECT_EQ(parsed.header.selectableUI, 1);
            EXPECT_EQ(parsed.header.unicodeType, 3);
        }
    }
}

TEST(FileHeaderQueries, IsCompressedNamesTheFormWithinTheGivenBytes) {
    Bytes movie = plainMovie("QXC", 8, kFields);
    struct Case {
        Bytes data;
        unsigned char result;
        uint8_t fileType; // 0xEE: left untouched
    } cases[] = {
        {plainMovie("CWS", 8, kFields), 1, 0x21},
        {plainMovie("FWS", 8, kFields), 0, 0x01},
        {movie, 1, 0x22},
        {plainMovie("QXF", 8, kFields), 0, 0x02},
        {plainMovie("QXT", 8, kFields), 0, 0xEE},
        {wrapPayload(2, 0, movie), 1, 0x22},
        {wrapPayload(4, 1, movie), 0, 0xEE},
        {bytes({'C', 'W'}), 0, 0xEE},
        {bytes({'Q', 'X', 'W', 0, 2, 0}), 0, 0xEE},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        CHalvane doc;
        uint8_t fileType = 0xEE;
        EXPECT_EQ(doc.IsCompressed(c.data.data(), static_cast<unsigned>(c.data.size()), &fileType),
                  c.result);
        EXPECT_EQ(fileType, c.fileType);
    }
}

TEST(FileHeaderQueries, OutputFileTypeResolvesEachChoiceAgainstTheOpenedMovie) {
    struct Case {
        uint8_t openedType, openedCompressed;
        signed char toQXF, compressed, postArea;
        uint8_t result;
        signed char toQXFAfter, compressedAfter, postAreaAfter;
    } cases[] = {
        {0x12, 0, -1, -1, -1, 0x12, 1, 0, 1}, {0x02, 0, -1, -1, -1, 0x02, 1, 0, 0},
        {0x21, 1, -1, -1, -1, 0x21, 0, 1, 0}, {0x01, 0, 1, 1, 1, 0x22, 1, 1, 0},
        {0x12, 0, 0, 0, -1, 0x01, 0, 0, 0},   {0x01, 0, 1, 0, 1, 0x12, 1, 0, 1},
        {0x12, 0, 1, 0, 0, 0x02, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        CHalvane doc;
        doc.GetOpenedFileHeaderPtr()->fileType = c.openedType;
        doc.GetOpenedFileHeaderPtr()->compressed = c.openedCompressed;
        signed char toQXF = c.toQXF, compressed = c.compressed, postArea = c.postArea;
        EXPECT_EQ(doc.GetFileType(&toQXF, &compressed, &postArea), c.result);
        EXPECT_EQ(toQXF, c.toQXFAfter);
        EXPECT_EQ(compressed, c.compressedAfter);
        EXPECT_EQ(postArea, c.postAreaAfter);
    }
}

} // namespace
