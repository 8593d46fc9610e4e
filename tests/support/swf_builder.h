#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Small builders that make movie bytes for test fixtures, so that a test shows the bytes that
// matter and nothing else.
namespace tarvo::test {

using Bytes = std::vector<uint8_t>;

Bytes bytes(std::initializer_list<int> values);
Bytes concat(std::initializer_list<Bytes> parts);
Bytes u16le(uint16_t value);
Bytes u32le(uint32_t value);
Bytes cstring(const std::string& text); // the text and its NUL

// A tag record: short header when the body is 62 bytes or less, long header otherwise or when
// forced (the codes that always take the long form are the caller's business).
Bytes tag(uint16_t code, const Bytes& body, bool forceLong = false);

// An "FWS" movie of the given version: a 550 x 400 pixel frame, 12 fps, frameCount frames,
// the given tag records and an End tag.
Bytes movie(uint8_t version, std::initializer_list<Bytes> tags, uint16_t frameCount = 1);

} // namespace tarvo::test
