// The walk along the rows of a bit image that cuts them into runs and keeps those the
// rules of the run array keep, for whatever takes the runs.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/context.h"
#include "engine/source_pixels.h"

namespace lpr {
namespace bit_runs {

// How many of a byte's bits, from its most significant down, are 0 before the first 1
// (8 for the byte 0): the column of the first changed pixel in a byte of bits.
constexpr std::array<uint8_t, 256> LeadingZerosOfBytes() {
    std::array<uint8_t, 256> table{};
    for (int32_t byte = 0; byte < 256; ++byte) {
        uint8_t zeros = 0;
        while (zeros < 8 && (byte & (0x80 >> zeros)) == 0)
            ++zeros;
        table[byte] = zeros;
    }
    return table;
}
constexpr std::array<uint8_t, 256> kLeadingZerosOfByte = LeadingZerosOfBytes();

// The rectangle limited to the image, so that no row or column outside it is read.
inline VX_RECT ClampToImage(VX_RECT r, int32_t w, int32_t h) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, w);
    r.bottom = std::min(r.bottom, h);
    return r;
}

// Walks one row's runs at a time, decides which to keep and hands each kept run and each
// row's end marker to Sink (Run(start, length, value) and EndMarker(right)), counting the
// records against the capacity of a run array. The walk with skipping and the one without
// share everything else so that they can only differ in the skipping.
template <typename Sink> class Run_Writer {
public:
    Run_Writer(const uint8_t *image, int32_t rowBytes, VX_RECT rect, int32_t minLen, int32_t maxLen,
               Sink &sink, int32_t capacity)
        : m_image(image), m_rowBytes(rowBytes), m_rect(rect), m_minLen(minLen), m_maxLen(maxLen),
          m_sink(sink), m_capacity(capacity) {}

    int32_t written() const { return m_written; }

    template <bool kSkipUniformBytes> void Row(int32_t y) {
        const int32_t rowsLeft = m_rect.bottom - y; // end markers still to come, this one too
        if (m_written + m_rect.bottom <= m_capacity && m_rect.right > m_rect.left) {
            const uint8_t *row = m_image + static_cast<int64_t>(y) * m_rowBytes;
            int32_t start = m_rect.left;
            uint8_t value = BitAt(row, m_rect.left);
            int32_t x = m_rect.left;
            if (kSkipUniformBytes) {
                // From one change of value to the next, a byte at a time.
                while ((x = NextChange(row, x, value)) < m_rect.right) {
                    EndRun(y, start, x - start, value, x, rowsLeft);
                    start = x;
                    value = static_cast<uint8_t>(value ^ 0x80);
                }
            } else {
                for (; x < m_rect.right; ++x) {
                    const uint8_t bit = BitAt(row, x);
                    if (bit != value) {
                        EndRun(y, start, x - start, value, x, rowsLeft);
                        start = x;
                        value = bit;
                    }
                }
            }
            const int32_t len = m_rect.right - start;
            if (len >= m_minLen && len < m_maxLen)
                Record(start, len, value, rowsLeft);
        }
        if (m_written < m_capacity) {
            ++m_written;
            m_sink.EndMarker(m_rect.right);
        }
    }

private:
    // The first column after x whose bit differs from value, or a column at or beyond the
    // rectangle's right edge when there is none before it.
    int32_t NextChange(const uint8_t *row, int32_t x, uint8_t value) const {
        const uint8_t same = value != 0 ? 0xFF : 0x00;
        ++x;
        if (x >= m_rect.right)
            return x;
        // The rest of x's byte, the columns before x shifted out.
        uint32_t differ = static_cast<uint8_t>((row[x >> 3] ^ same) << (x & 7));
        if (differ != 0)
            return x + kLeadingZerosOfByte[differ];
        for (x = (x | 7) + 1; x < m_rect.right; x += 8) {
            differ = static_cast<uint8_t>(row[x >> 3] ^ same);
            if (differ != 0)
                return x + kLeadingZerosOfByte[differ];
        }
        return x;
    }

    void Record(int32_t start, int32_t len, uint8_t value, int32_t rowsLeft) {
        // Room stays for the end markers of this and every later row.
        if (m_written + rowsLeft >= m_capacity)
            return;
        ++m_written;
        m_sink.Run(start, len, value);
    }

    bool NeighbourHas(int32_t y, int32_t x, uint8_t value) const {
        const uint8_t *above = m_image + static_cast<int64_t>(y - 1) * m_rowBytes;
        const uint8_t *below = m_image + static_cast<int64_t>(y + 1) * m_rowBytes;
        return BitAt(above, x) == value || BitAt(below, x) == value;
    }

    // A long run is kept unless it continues into a patch of its value in the rows
    // above or below that makes it maxLen or longer.
    bool PassesNeighbourTest(int32_t y, int32_t start, int32_t len, uint8_t value,
                             int32_t after) const {
        int32_t n = len;
        for (int32_t c = start; c >= m_rect.left; --c) {
            if (!NeighbourHas(y, c, value))
                break;
            if (++n >= m_maxLen)
                break;
        }
        for (int32_t c = after; c < m_rect.right && n < m_maxLen; ++c) {
            if (!NeighbourHas(y, c, value))
                break;
            ++n;
        }
        return n < m_maxLen;
    }

    void EndRun(int32_t y, int32_t start, int32_t len, uint8_t value, int32_t after,
                int32_t rowsLeft) {
        if (len < m_minLen)
            return;
        if (2 * len < m_maxLen) {
            Record(start, len, value, rowsLeft);
            return;
        }
        const bool inner = m_rect.top < y && y < m_rect.bottom - 1;
        if (len < m_maxLen && inner && PassesNeighbourTest(y, start, len, value, after))
            Record(start, len, value, rowsLeft);
    }

    const uint8_t *m_image;
    int32_t m_rowBytes;
    VX_RECT m_rect;
    int32_t m_minLen;
    int32_t m_maxLen;
    Sink &m_sink;
    int32_t m_capacity;
    int32_t m_written = 0;
};

} // namespace bit_runs
} // namespace lpr
