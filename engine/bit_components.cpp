#include "engine/bit_components.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/source_pixels.h"

namespace lpr {
namespace {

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
VX_RECT ClampToImage(VX_RECT r, int32_t w, int32_t h) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, w);
    r.bottom = std::min(r.bottom, h);
    return r;
}

// Walks one row's runs and decides which to keep; Step advances x and may skip uniform
// bytes. Both walks share everything else so that they can only differ in the skipping.
class RunWriter {
public:
    RunWriter(const uint8_t *image, int32_t rowBytes, VX_RECT rect, int32_t minLen, int32_t maxLen,
              Bit_Run *runs, int32_t capacity)
        : m_image(image), m_rowBytes(rowBytes), m_rect(rect), m_minLen(minLen), m_maxLen(maxLen),
          m_runs(runs), m_capacity(capacity) {}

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
        if (m_written < m_capacity)
            m_runs[m_written++] = Bit_Run{static_cast<int16_t>(m_rect.right), 0, 0};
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
        m_runs[m_written++] =
            Bit_Run{static_cast<int16_t>(start), static_cast<int16_t>(len), value};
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
    Bit_Run *m_runs;
    int32_t m_capacity;
    int32_t m_written = 0;
};

template <bool kSkip>
int32_t ExtractRuns(int32_t minLen, int32_t maxLen, VX_RECT rect, Bit_Run *runs, int32_t *count,
                    Engine_Settings *settings) {
    const Pipeline_State &p = *settings->pipeline;
    rect = ClampToImage(rect, p.greyWidth, p.greyHeight);
    RunWriter writer(CurrentBitImage(p), BitRowBytes(p.greyWidth), rect, minLen, maxLen, runs,
                     *count);
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        writer.Row<kSkip>(y);
    *count = writer.written();
    return 0;
}

// Compacts the table by moving the last entry into every dropped one; the entry moved
// in is looked at again.
template <typename Drop> int32_t RemoveWhere(Edge_Component *table, int32_t n, Drop drop) {
    int32_t i = 0;
    while (i < n) {
        if (drop(table[i]))
            table[i] = table[--n];
        else
            ++i;
    }
    return n;
}

// The component a label stands for: its parent chain followed to a component that is not
// merged. Each merged component passed is pointed at the one two steps up (path halving),
// so that long chains of merges are walked once; the merged entries are dropped at the
// end, so only the resolution reads their parents.
int32_t RootOf(Edge_Component *table, int32_t label) {
    while (table[label].merged != 0) {
        Edge_Component &c = table[label];
        const int32_t up = c.parent;
        if (table[up].merged != 0)
            c.parent = table[up].parent;
        label = c.parent;
    }
    return label;
}

} // namespace

int32_t ExtractBitRuns(int32_t minLen, int32_t maxLen, VX_RECT rect, Bit_Run *runs, int32_t *count,
                       Engine_Settings *settings) {
    return ExtractRuns<true>(minLen, maxLen, rect, runs, count, settings);
}

int32_t ExtractBitRunsBitByBit(int32_t minLen, int32_t maxLen, VX_RECT rect, Bit_Run *runs,
                               int32_t *count, Engine_Settings *settings) {
    return ExtractRuns<false>(minLen, maxLen, rect, runs, count, settings);
}

int32_t LabelBitComponents(int32_t minHeight, int32_t maxHeight, int32_t minLen, int32_t maxLen,
                           VX_RECT rect, Edge_Component *out, int32_t *count,
                           Engine_Settings *settings) {
    const Pipeline_State &p = *settings->pipeline;
    Work_Arena *arena = &settings->arena;
    const int32_t w = p.greyWidth;
    const int32_t h = p.greyHeight;
    const int32_t callerCapacity = *count;
    *count = 0;
    rect = ClampToImage(rect, w, h);
    if (rect.bottom <= rect.top || rect.right <= rect.left)
        return 0;

    // Runs take all of stack B, then shrink to what was written.
    const int32_t runBytes = ArenaFreeB(arena) & ~7;
    auto *runs = static_cast<Bit_Run *>(ArenaAllocB(runBytes, arena));
    if (runs == nullptr)
        return 0;
    int32_t runCount = runBytes / static_cast<int32_t>(sizeof(Bit_Run));
    ExtractBitRuns(minLen, maxLen, rect, runs, &runCount, settings);
    ArenaResizeB(runs, runCount * static_cast<int32_t>(sizeof(Bit_Run)), arena);

    // Two label rows of W entries; the rest of B holds the component table.
    const int64_t labelBytes = 8 * static_cast<int64_t>(w);
    const int64_t tableBytes = ArenaFreeB(arena) - labelBytes;
    const int32_t capacity =
        tableBytes > 0 ? static_cast<int32_t>(tableBytes / sizeof(Edge_Component)) : 0;
    auto *labels = static_cast<int32_t *>(ArenaAllocB(static_cast<int32_t>(labelBytes), arena));
    auto *table = static_cast<Edge_Component *>(
        ArenaAllocB(capacity * static_cast<int32_t>(sizeof(Edge_Component)), arena));
    if (labels == nullptr || table == nullptr || capacity == 0) {
        ArenaReleaseB(runs, arena);
        return 0;
    }
    // The label of each run of the previous row and of the current one (a row holds at most
    // w runs), read run against run: the columns of a row that no kept run covers carry no
    // label, and within one kept run every column carries the same one, so the labels a
    // run meets, in column order, are those of the previous row's runs it overlaps.
    int32_t *previousLabels = labels;
    int32_t *currentLabels = labels + w;

    int32_t n = 0;
    int32_t r = 0;
    int32_t previousFirst = 0; // the previous row's runs: runs[previousFirst .. previousEnd)
    int32_t previousEnd = 0;
    bool full = false;
    for (int32_t y = rect.top; y < rect.bottom && r < runCount && !full; ++y) {
        const int32_t rowFirst = r;
        int32_t q = previousFirst; // first previous run that may still meet a run of this row
        for (; r < runCount && runs[r].length != 0; ++r) {
            const Bit_Run run = runs[r];
            const int32_t end = run.start + run.length;
            while (q < previousEnd && runs[q].start + runs[q].length <= run.start)
                ++q;
            int32_t own = -1;
            for (int32_t k = q; k < previousEnd && runs[k].start < end; ++k) {
                // A component has the value of its runs, and merged ones keep it: a run of
                // the other value joins nothing, whatever its label stands for.
                if (runs[k].value != run.value)
                    continue;
                int32_t label = RootOf(table, previousLabels[k - previousFirst]);
                if (label == own)
                    continue;
                Edge_Component &found = table[label];
                if (own < 0) {
                    found.left = std::min(found.left, static_cast<int32_t>(run.start));
                    found.right = std::max(found.right, end);
                    found.bottom = y + 1;
                    own = label;
                } else {
                    Edge_Component &into = table[own];
                    into.left = std::min(into.left, found.left);
                    into.top = std::min(into.top, found.top);
                    into.right = std::max(into.right, found.right);
                    found.parent = own;
                    found.merged = 1;
                }
            }
            if (own < 0) {
                own = n++;
                table[own] = Edge_Component{run.start, y, end, y + 1, own, 0, 0, run.value};
            }
            currentLabels[r - rowFirst] = own;
            if (n == capacity) {
                full = true;
                break;
            }
        }
        previousFirst = rowFirst;
        previousEnd = r;
        std::swap(previousLabels, currentLabels);
        ++r; // the row's end marker
    }

    n = RemoveWhere(table, n, [](const Edge_Component &c) { return c.merged != 0; });
    n = RemoveWhere(table, n, [&](const Edge_Component &c) {
        const int32_t height = c.bottom - c.top;
        const bool inside = c.left > 0 && c.top > 0 && c.right < w && c.bottom < h;
        return height < minHeight || height > maxHeight || !inside;
    });

    *count = std::min(n, callerCapacity);
    std::memcpy(out, table, static_cast<size_t>(*count) * sizeof(Edge_Component));
    ArenaReleaseB(runs, arena);
    return 0;
}

} // namespace lpr
