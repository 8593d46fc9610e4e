/*
 * Checks the bytes CSWFOutput writes for each filter kind and for filter lists. Each test sets an
 * SWFFilter_s's filterId and the matching union member, which points at the shared blur and shadow
 * structs. It writes the filter into a fresh output and compares the buffer with bytes built from
 * little-endian helpers. Most expected bodies follow one pattern: a leading byte for the kind, any
 * colour bytes, the fixed-point fields from blur and shadow, and a final byte that packs the given
 * flags, 0x20 and the blur's pass count.
 */
#include "CSWFOutput.h"
#include "SWFPlacementRecords.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::u16le;
using tarvo::test::u32le;

// Copies the output's own buffer into a plain vector so EXPECT_EQ can compare it byte for byte.
Bytes written(CSWFOutput& out) {
    return Bytes(out.getOutputBufferPtr()->begin(), out.getOutputBufferPtr()->end());
}

// A fresh CSWFOutput for each call, so the result holds only this one filter.
Bytes filterBytes(SWFFilter_s& filter) {
    CSWFOutput out;
    out.WriteSWFFilter(&filter);
    return written(out);
}

// In 16.16 fixed point 1.0 is 0x10000 and 0.5 is 0x8000, which is how the 1.0f and 0.5f in blur
// and shadow are written.
const Bytes kOne = u32le(0x10000); // FIXED 1.0
const Bytes kHalf = u32le(0x8000); // FIXED 0.5
// In 8.8 fixed point 2.0 × 256 = 0x200; the 2.0f strength values are written in this form.
const Bytes kTwo8 = u16le(0x200);  // FIXED8 2.0
const Bytes kFloatOne = u32le(0x3F800000);

// The two floats become kOne and kHalf; 2 is the pass count that ends up in each filter's last
// byte.
SWFFilterBlur_s blur = {1.0f, 0.5f, 2};
SWFFilterShadow_s shadow = {1.0f, 0.5f, 2.0f};

TEST(FilterWriter, BodiesOfTheFixedFilters) {
    SWFFilter_s dropShadow = {};
    dropShadow.filterId = kFilterDropShadow;
    // Last byte 0xA2 = the given 0x80, plus 0x20, plus 2 passes in the low bits.
    dropShadow.dropShadow = {1, 2, 3, 4, &blur, &shadow, 0x80};
    EXPECT_EQ(filterBytes(dropShadow),
              concat({bytes({0, 1, 2, 3, 4}), kOne, kHalf, kOne, kHalf, kTwo8, bytes({0xA2})}));

    SWFFilter_s blurFilter = {};
    blurFilter.filterId = kFilterBlur;
    blurFilter.blur = {&blur};
    // Blur has no flags of its own: its last byte is the 2 passes shifted left by 3, so 2 << 3 =
    // 0x10.
    EXPECT_EQ(filterBytes(blurFilter), concat({bytes({1}), kOne, kHalf, bytes({0x10})}));

    SWFFilter_s glow = {};
    glow.filterId = kFilterGlow;
    glow.glow = {1, 2, 3, 4, &blur, 2.0f, 0x40};
    EXPECT_EQ(filterBytes(glow),
              concat({bytes({2, 1, 2, 3, 4}), kOne, kHalf, kTwo8, bytes({0x62})}));

    SWFFilter_s bevel = {};
    bevel.filterId = kFilterBevel;
    // Two colours (1–4 and 5–8) come first, and the last byte is 0x10 | 0x20 | 2 = 0x32.
    bevel.bevel = {1, 2, 3, 4, 5, 6, 7, 8, &blur, &shadow, 0x10};
    EXPECT_EQ(filterBytes(bevel), concat({bytes({3, 1, 2, 3, 4, 5, 6, 7, 8}), kOne, kHalf, kOne,
                                          kHalf, kTwo8, bytes({0x32})}));
}

// A gradient filter holds at most the 15 entries that SWFGradient_s has.
TEST(FilterWriter, GradientFiltersCapTheirEntries) {
    SWFGradient_s gradient = {};
    // count 20 is more than the 15 records, so the writer must clamp it and write 15.
    gradient.count = 20;
    for (int i = 0; i < 15; ++i)
        gradient.records[i] = {static_cast<uint8_t>(i), 1, 2, 3, 4};
    SWFFilter_s filter = {};
    filter.filterId = kFilterGradientBevel;
    filter.gradientBevel = {&gradient, &blur, &shadow, 0};
    const Bytes out = filterBytes(filter);
    // 1 id byte, 1 count byte, 15 colours of 4 bytes plus 15 ratio bytes (15 × 5), and 19 more: 8
    // for the blur pair, 8 for the shadow pair, 2 for the 8.8 strength and 1 flag byte.
    ASSERT_EQ(out.size(), 1u + 1u + 15u * 5u + 19u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 15);
    // All colours come first (15 × 4 = 60 bytes), then the ratios; each record's first field is
    // written as its ratio, so record 14 gives 14 at 2 + 60 + 14.
    EXPECT_EQ(out[2 + 60], 0);   // first ratio after the 15 colours
    EXPECT_EQ(out[2 + 74], 14);  // last ratio
    EXPECT_EQ(out.back(), 0x22); // passes 2 | CompositeSource

    // The same struct under the other gradient id, with one entry: id 4, count 1, colour 1 2 3 4,
    // ratio 0, then the usual tail.
    gradient.count = 1;
    filter.filterId = kFilterGradientGlow;
    EXPECT_EQ(filterBytes(filter), concat({bytes({4, 1, 1, 2, 3, 4, 0}), kOne, kHalf, kOne, kHalf,
                                           kTwo8, bytes({0x22})}));
}

TEST(FilterWriter, ColorMatrixAlwaysHasTwentyValues) {
    std::vector<float> values(20, 1.0f);
    // 5 × 4 = 20 values of 1.0f; each is written as an IEEE single, 0x3F800000.
    SWFFilterMatrix_s full = {5, 4, values.data()};
    SWFFilter_s filter = {};
    filter.filterId = kFilterColorMatrix;
    filter.colorMatrix = {&full};
    Bytes expected = {6};
    for (int i = 0; i < 20; ++i)
        expected.insert(expected.end(), kFloatOne.begin(), kFloatOne.end());
    EXPECT_EQ(filterBytes(filter), expected);

    SWFFilterMatrix_s small = {3, 3, values.data()};
    filter.colorMatrix = {&small};
    const Bytes padded = filterBytes(filter);
    // A 3 × 3 matrix gives 9 floats (1 + 36 = 37 bytes), and the writer pads it with 11 zero
    // floats to reach 20, so 81 bytes in all.
    ASSERT_EQ(padded.size(), 81u);
    EXPECT_EQ(Bytes(padded.begin() + 37, padded.end()), Bytes(44, 0));
}

TEST(FilterWriter, Convolution) {
    float values[] = {1.0f, 1.0f};
    SWFFilterMatrix_s matrix = {2, 1, values};
    SWFFilter_s filter = {};
    filter.filterId = kFilterConvolution;
    filter.convolution = {&matrix, 1.0f, 0.0f, 1, 2, 3, 4, 0x02};
    // After the id come the matrix size bytes 2 and 1, then the 1.0 and 0.0 floats, then the two
    // matrix values, then the four colour bytes and the flags.
    EXPECT_EQ(filterBytes(filter), concat({bytes({5, 2, 1}), kFloatOne, u32le(0), kFloatOne,
                                           kFloatOne, bytes({1, 2, 3, 4, 2})}));
}

TEST(FilterWriter, FilterLists) {
    CSWFOutput out;
    std::vector<SWFFilter_s*> none;
    // Both an empty list and a null list return 0 and leave the buffer empty.
    EXPECT_EQ(out.WriteFilterList(&none), 0);
    EXPECT_EQ(out.WriteFilterList(nullptr), 0);
    EXPECT_EQ(out.GetBufferSize(), 0u);

    SWFFilter_s blurFilter = {};
    blurFilter.filterId = kFilterBlur;
    blurFilter.blur = {&blur};
    std::vector<SWFFilter_s*> two = {&blurFilter, &blurFilter};
    EXPECT_EQ(out.WriteFilterList(&two), 1);
    const Bytes one = concat({bytes({1}), kOne, kHalf, bytes({0x10})});
    // A list is a count byte followed by each filter body in order.
    EXPECT_EQ(written(out), concat({bytes({2}), one, one}));

    std::vector<unsigned char> target;
    // The vector overload writes the one body into the given vector, not into the output's own
    // buffer.
    out.WriteSWFFilter(&target, &blurFilter);
    EXPECT_EQ(target, one);
}

// A filter id SWF does not define has no body a reader could step over: such a filter is not
// written, and a list holding one (or a null) is refused whole, so no count announces it.
TEST(FilterWriter, UnknownFiltersAreNotWritten) {
    SWFFilter_s blurFilter = {};
    blurFilter.filterId = kFilterBlur;
    blurFilter.blur = {&blur};
    const Bytes one = concat({bytes({1}), kOne, kHalf, bytes({0x10})});
    struct Case {
        uint32_t secondId;
        bool nullSecond;
        uint8_t result;
    };
    // Ids 8 and 200 are unknown, and a null entry counts too: each fails the whole list. A known
    // id with zeroed fields is still accepted.
    const Case cases[] = {
        {8, false, 0},
        {200, false, 0},
        {kFilterBlur, true, 0},
        {kFilterGradientBevel, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.secondId << (c.nullSecond ? " null" : ""));
        SWFFilter_s second = {};
        second.filterId = c.secondId;
        std::vector<SWFFilter_s*> filters = {&blurFilter, c.nullSecond ? nullptr : &second};
        CSWFOutput out;
        EXPECT_EQ(out.WriteFilterList(&filters), c.result);
        const Bytes list = written(out);
        if (c.result == 0)
            EXPECT_TRUE(list.empty());
        else
            EXPECT_EQ(Bytes(list.begin(), list.begin() + 1 + one.size()),
                      concat({bytes({2}), one}));

        CSWFOutput alone;
        alone.WriteSWFFilter(&second);
        // On its own, a filter writes nothing exactly when its id is above kFilterGradientBevel,
        // in both overloads.
        EXPECT_EQ(alone.GetBufferSize() == 0, c.secondId > kFilterGradientBevel);
        std::vector<unsigned char> lent;
        alone.WriteSWFFilter(&lent, &second);
        EXPECT_EQ(lent.empty(), c.secondId > kFilterGradientBevel);
    }
}

} // namespace
