// 100-byte files whose header declares a 4 GB movie: each fails or opens what its bytes hold,
// and neither the open nor a write of what opened holds more than 64 MB at any moment.
// The declared length sizes the movie before a single tag is read, so nothing may trust it
// beyond the bytes present or what a compressed stream actually yields.

#include "CHalvane.h"
#include "CSWFInput.h"
#include "allocation_peak.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>

namespace {

using namespace tarvo::test;
using tarvo::fuzz_test::peakHeapDuring;

constexpr size_t kFileSize = 100;
constexpr size_t kPeakLimit = 64u << 20;
constexpr uint32_t kDeclaredLength = 0xFFFFFFFFu;

// A field of /proc/self/status in bytes, 0 when it is not there.
size_t statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stoul(line.substr(field.size() + 1)) * 1024;
    return 0;
}

// How far the resident set rose above its size before the operation, mapped memory included;
// nothing when the system cannot reset its high-water mark.
std::optional<size_t> residentGrowthDuring(const std::function<void()>& operation) {
    std::ofstream reset("/proc/self/clear_refs");
    if (!(reset << "5" << std::flush))
        return std::nullopt;
    const size_t before = statusBytes("VmRSS");
    operation();
    const size_t peak = statusBytes("VmHWM");
    if (before == 0 || peak == 0)
        return std::nullopt;
    return peak > before ? peak - before : 0;
}

// A small honest movie: one frame with a background colour.
Bytes smallMovie() {
    return movie(8, {tag(9, bytes({0x10, 0x20, 0x30})), tag(1, {})});
}

Bytes declaringFourGigabytes(Bytes file) {
    const Bytes length = u32le(kDeclaredLength);
    std::copy(length.begin(), length.end(), file.begin() + 4);
    file.resize(kFileSize, 0);
    return file;
}

Bytes plainSWF() {
    return declaringFourGigabytes(smallMovie());
}

// The body after the 8-byte head deflated, with the head's magic turned to its compressed form.
Bytes compressed(const Bytes& plain, char compressedMagic, size_t magicAt) {
    uint8_t* deflated = nullptr;
    const unsigned size = CSWFInput::CompressBuffer(
        plain.data() + 8, static_cast<unsigned>(plain.size() - 8), &deflated);
    Bytes file(8 + size);
    std::memcpy(file.data(), plain.data(), 8);
    if (deflated)
        std::memcpy(file.data() + 8, deflated, size);
    std::free(deflated);
    file[magicAt] = static_cast<uint8_t>(compressedMagic);
    return file;
}

Bytes compressedSWF() {
    return declaringFourGigabytes(compressed(smallMovie(), 'C', 0));
}

Bytes writtenAsQXF() {
    Bytes source = smallMovie();
    CHalvane document;
    unsigned int result = 0;
    document.OpenBuffer(source.data(), static_cast<unsigned>(source.size()), nullptr, nullptr,
                        &result, nullptr, 0, 0);
    unsigned char* out = nullptr;
    const unsigned size = document.WriteToBuffer(&out, 1, 0, 0, 8);
    Bytes file(size);
    if (out)
        std::memcpy(file.data(), out, size);
    std::free(out);
    return file;
}

Bytes plainQXF() {
    return declaringFourGigabytes(writtenAsQXF());
}

Bytes compressedQXF() {
    return declaringFourGigabytes(compressed(writtenAsQXF(), 'C', 2));
}

struct DeclaredSizeCase {
    std::string name;
    std::function<Bytes()> file;
};

void PrintTo(const DeclaredSizeCase& c, std::ostream* out) {
    *out << c.name;
}

class DeclaredSize : public testing::TestWithParam<DeclaredSizeCase> {};

// Opens the file and writes what opened; what neither made is left 0.
struct OpenAndWrite {
    unsigned opened = 0;
    unsigned written = 0;

    void operator()(Bytes& file) {
        CHalvane document;
        unsigned int result = 0;
        opened = document.OpenBuffer(file.data(), static_cast<unsigned>(file.size()), nullptr,
                                     nullptr, &result, nullptr, 0, 0);
        if (opened == 0)
            return;
        unsigned char* out = nullptr;
        written = document.WriteToBuffer(&out, 0, 0, 0, 8);
        std::free(out);
    }
};

// Nothing in proportion to the declared length is allocated or made resident, which is what
// trusting it would cost before any work on the body: the bytes present set both.
TEST_P(DeclaredSize, FailsOrOpensWhatItsBytesHoldWithinTheHeapLimit) {
    Bytes file = GetParam().file();
    ASSERT_EQ(file.size(), kFileSize);
    OpenAndWrite run;
    const size_t peak = peakHeapDuring([&] { run(file); });
    EXPECT_LT(peak, kPeakLimit) << "opened " << run.opened << ", wrote " << run.written << " bytes";
    if (const std::optional<size_t> resident = residentGrowthDuring([&] { run(file); })) {
        EXPECT_LT(*resident, kPeakLimit);
    }
    // What opens is the movie its bytes hold: a write of it is small.
    if (run.opened != 0) {
        EXPECT_LT(run.written, 4096u);
    }
}

INSTANTIATE_TEST_SUITE_P(FourGigabyteHeaders, DeclaredSize,
                         testing::Values(DeclaredSizeCase{"PlainSWF", plainSWF},
                                         DeclaredSizeCase{"CompressedSWF", compressedSWF},
                                         DeclaredSizeCase{"PlainQXF", plainQXF},
                                         DeclaredSizeCase{"CompressedQXF", compressedQXF}),
                         [](const testing::TestParamInfo<DeclaredSizeCase>& info) {
                             return info.param.name;
                         });

// 128 KB of bytes that deflate cannot shrink, behind a header that declares 4 GB: the deflate
// ratio alone would allow more than 128 MB for the body, while the stream yields 128 KB. The
// room for the body has to follow what comes out of the stream.
TEST(DeclaredSizeOfCompressedMovie, RoomFollowsWhatTheStreamYields) {
    std::mt19937 random(7);
    Bytes noise(128 * 1024);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    const Bytes plain = movie(8, {tag(9, bytes({0x10, 0x20, 0x30})), tag(255, noise), tag(1, {})});
    Bytes file = compressed(plain, 'C', 0);
    const Bytes length = u32le(kDeclaredLength);
    std::copy(length.begin(), length.end(), file.begin() + 4);
    ASSERT_GT(uint64_t(file.size()) * 1032, uint64_t(2) * kPeakLimit);

    unsigned opened = 0;
    const auto open = [&] {
        CHalvane document;
        unsigned int result = 0;
        opened = document.OpenBuffer(file.data(), static_cast<unsigned>(file.size()), nullptr,
                                     nullptr, &result, nullptr, 0, 0);
    };
    const size_t peak = peakHeapDuring(open);
    EXPECT_NE(opened, 0u);
    EXPECT_LT(peak, kPeakLimit / 8);
    // A body this large is inflated into room mapped apart from the heap.
    if (const std::optional<size_t> resident = residentGrowthDuring(open)) {
        EXPECT_LT(*resident, kPeakLimit / 8);
    }
}

} // namespace
