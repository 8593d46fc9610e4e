// The decoder object itself: construction and copying, the bit reader and the small members
// that both lossy decoders share.
#include <algorithm>
#include <cstring>

#include "CxImageDecoder.h"
#include "dct_tables.h"
#include "device_bit_reader.h"

using namespace halvane::images;

namespace {

// Initialize_Fast_IDCT fills the table from this offset minus 512 to this offset plus 511, so
// m_clipCentre can be indexed by any value from -512 to 511.
constexpr int kClipTableCentre = 512;

} // namespace

CxImageDecoder::CxImageDecoder()
    : m_readPosition(nullptr), m_listIndex(0), m_bitAccumulator(0), m_bitCount(0),
      m_savedBitCount(0), m_clipTable{}, m_clipCentre(m_clipTable + kClipTableCentre), m_quality(0),
      m_readEnd(nullptr), m_paddingBytes(0), m_scanPosition(0) {}

// Running the default constructor first gives this object its own clip table and centre before the
// assignment copies the other object's values in.
CxImageDecoder::CxImageDecoder(const CxImageDecoder& other) : CxImageDecoder() {
    *this = other;
}

CxImageDecoder& CxImageDecoder::operator=(const CxImageDecoder& other) {
    if (this == &other) {
        return *this;
    }
    m_readPosition = other.m_readPosition;
    m_listIndex = other.m_listIndex;
    m_bitAccumulator = other.m_bitAccumulator;
    m_bitCount = other.m_bitCount;
    m_savedBitCount = other.m_savedBitCount;
    // The table is copied by value and m_clipCentre is then pointed at this object's own table;
    // copying the pointer itself would leave it aimed into the other object's table.
    std::memcpy(m_clipTable, other.m_clipTable, sizeof m_clipTable);
    m_clipCentre = m_clipTable + kClipTableCentre;
    m_quality = other.m_quality;
    m_readEnd = other.m_readEnd;
    m_paddingBytes = other.m_paddingBytes;
    m_scanPosition = other.m_scanPosition;
    return *this;
}

CxImageDecoder::~CxImageDecoder() = default;

void CxImageDecoder::startReading(const uint8_t* data, const uint8_t* end) {
    m_readPosition = data;
    m_readEnd = end;
    m_bitAccumulator = 0;
    m_bitCount = 0;
    m_savedBitCount = 0;
    m_paddingBytes = 0;
}

// A zero-bit read takes no byte and only sets the saved count, so a RestoreBits that follows gives
// nothing back.
uint16_t CxImageDecoder::GetBits(uint16_t n) {
    if (n == 0) {
        m_savedBitCount = m_bitCount;
        return 0;
    }
    return takeBits(m_readPosition, m_readEnd, m_bitAccumulator, m_bitCount, m_savedBitCount,
                    m_paddingBytes, n);
}

// The saved count is the bit count after the last GetBits refilled and before it took its bits, so
// this returns exactly those bits. For example, a 16-bit peek followed by RestoreBits and then
// GetBits(code length) consumes only the code. Only one step can be undone.
void CxImageDecoder::RestoreBits() {
    m_bitCount = m_savedBitCount;
}

bool CxImageDecoder::readPastEnd() const {
    return consumedPadding(m_paddingBytes, m_bitCount);
}

// Sizes 1 to 11 read that many extra bits and sign-extend them. With size 3, bits 010 (2) are
// below 4 and give 2 - 7 = -5, while bits 110 give 6. Any other size returns -1 and reads nothing.
int CxImageDecoder::getDCACValue(uint16_t size) {
    if (size < 1 || size > 11) {
        return -1;
    }
    return extendExtraBits(GetBits(size), size);
}

uint8_t CxImageDecoder::clip_0_255(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// For example, m_clipCentre[300] holds 255 and m_clipCentre[-300] holds -256.
void CxImageDecoder::Initialize_Fast_IDCT() {
    for (int i = -kClipTableCentre; i < kClipTableCentre; ++i) {
        m_clipTable[i + kClipTableCentre] = static_cast<int16_t>(std::clamp(i, -256, 255));
    }
    m_clipCentre = m_clipTable + kClipTableCentre;
}
