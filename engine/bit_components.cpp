#include "engine/bit_components.h"

#include <algorithm>
#include <limits>

#include "engine/bit_run_writer.h"
#include "engine/component_table.h"
#include "engine/source_pixels.h"

namespace lpr {
namespace {

using bit_runs::Box_Rows;
using bit_runs::ClampToImage;
using bit_runs::Component_Table;
using bit_runs::RowsOf;
using bit_runs::Run_Writer;

// Writes the runs into an array.
class Run_Array {
public:
    explicit Run_Array(Bit_Run *runs) : m_runs(runs) {}
    void Run(int32_t start, int32_t len, uint8_t value) {
        *m_runs++ = Bit_Run{static_cast<int16_t>(start), static_cast<int16_t>(len), value};
    }
    void EndMarker(int32_t right) { *m_runs++ = Bit_Run{static_cast<int16_t>(right), 0, 0}; }

private:
    Bit_Run *m_runs;
};

template <bool kWholeWords>
int32_t ExtractRuns(int32_t minLen, int32_t maxLen, VX_RECT rect, Bit_Run *runs, int32_t *count,
                    Engine_Settings *settings) {
    const Pipeline_State &p = *settings->pipeline;
    rect = ClampToImage(rect, p.greyWidth, p.greyHeight);
    Run_Array sink(runs);
    Run_Writer writer(CurrentBitImage(p), BitRowBytes(p.greyWidth), rect, minLen, maxLen, *count);
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        writer.Row<kWholeWords>(y, sink);
    *count = writer.written();
    return 0;
}

// A run of the previous or the current row with the component it belongs to.
struct Labelled_Run {
    int32_t start;
    int32_t end;
    int32_t label;
};

// Labels the runs as the walk along the rows finds them (it is the walk's sink), so that
// no run array is written and read back. Runs of each value are listed apart: a run only
// ever joins runs of its own value, so it walks only those of the previous row, and every
// one it overlaps is a component it meets. Stops taking runs once the table holds
// capacity components.
class Row_Labeller {
public:
    // Each list ends in a run past every column.
    static constexpr int32_t kEnds = 1;

    // Bytes of row lists for rows of up to w runs.
    static int64_t RowBytes(int32_t w) {
        return 4 * (static_cast<int64_t>(w) + kEnds) * static_cast<int64_t>(sizeof(Labelled_Run));
    }

    Row_Labeller(const Component_Table &table, int32_t capacity, Labelled_Run *rows, int32_t w)
        : m_table(table), m_capacity(capacity) {
        m_dark = Value_Rows{rows, rows + (w + kEnds), rows, rows + (w + kEnds)};
        rows += 2 * (w + kEnds);
        m_bright = Value_Rows{rows, rows + (w + kEnds), rows, rows + (w + kEnds)};
    }

    bool full() const { return m_full; }
    Component_Table &table() { return m_table; }

    // Labels the runs of row y, at most rowWidth of them. The walk takes the labeller as
    // its sink and works on a copy of it, so that the state it changes for every run stays
    // apart from the lists and the table it writes. Only a row that may fill the table
    // looks at its size.
    void Row(int32_t y, int32_t rowWidth, Run_Writer &writer) {
        if (m_table.size() + int64_t{rowWidth} < m_capacity)
            WalkRow<false>(y, writer);
        else
            WalkRow<true>(y, writer);
    }

    // A run meets, in column order, the components of the previous row's runs of its value
    // that it overlaps: it joins the first and merges every other one into that.
    template <bool kMayFill> void Run(int32_t start, int32_t len, uint8_t value) {
        if (kMayFill && m_full)
            return;
        // The lists of the run's value, picked without indexing so that they can stay in
        // registers while a row is walked.
        const bool bright = value != 0;
        const int32_t end = start + len;
        Labelled_Run *met = bright ? m_bright.next : m_dark.next;
        while (met->end <= start)
            ++met;
        m_bright.next = bright ? met : m_bright.next;
        m_dark.next = bright ? m_dark.next : met;
        int32_t own;
        if (met->start < end) {
            own = m_table.RootOf(met->label);
            met->label = own;
            for (++met; met->start < end; ++met) {
                const int32_t root = m_table.RootOf(met->label);
                met->label = root;
                m_table.Merge(root, own);
            }
            m_table.Join(own, start, end, m_rows);
        } else {
            own = m_table.Open(start, end, m_rows, value);
            if (kMayFill)
                m_full = m_table.size() == m_capacity;
        }
        Labelled_Run *at = bright ? m_bright.end : m_dark.end;
        *at = Labelled_Run{start, end, own};
        m_bright.end = bright ? at + 1 : m_bright.end;
        m_dark.end = bright ? m_dark.end : at + 1;
    }

private:
    template <bool kMayFill> friend struct Row_Walk;
    template <bool kMayFill> void WalkRow(int32_t y, Run_Writer &writer);

    // The runs of one value: those of the previous row and those of the current one so far.
    struct Value_Rows {
        Labelled_Run *previous;
        Labelled_Run *current;
        Labelled_Run *next; // first previous run that may still meet a run of the row
        Labelled_Run *end;  // where the current row's next run goes
    };

    void StartRow(int32_t y) {
        m_rows = RowsOf(y);
        NextRow(m_dark);
        NextRow(m_bright);
    }

    // The current row's list becomes the previous one, ended by a run past every column
    // that stops both walks over it.
    static void NextRow(Value_Rows &rows) {
        constexpr int32_t kPastAll = std::numeric_limits<int32_t>::max();
        *rows.end = Labelled_Run{kPastAll, kPastAll, 0};
        std::swap(rows.previous, rows.current);
        rows.next = rows.previous;
        rows.end = rows.current;
    }

    Component_Table m_table;
    int32_t m_capacity;
    Value_Rows m_dark;
    Value_Rows m_bright;
    Box_Rows m_rows = RowsOf(0);
    bool m_full = false;
};

// The labeller as the sink of the walk along one row.
template <bool kMayFill> struct Row_Walk {
    Row_Labeller labeller;
    void Run(int32_t start, int32_t len, uint8_t value) {
        labeller.Run<kMayFill>(start, len, value);
    }
    void EndMarker(int32_t) {}
};

template <bool kMayFill> void Row_Labeller::WalkRow(int32_t y, Run_Writer &writer) {
    Row_Walk<kMayFill> walking{*this};
    walking.labeller.StartRow(y);
    writer.Row<true>(y, walking);
    *this = walking.labeller;
}

// The capacity of the table that the labelling from a run array has after rows x width
// runs at most: room for fewer components than it has, whatever runs the rows hold.
int32_t LeastTableCapacity(int32_t freeBytes, VX_RECT rect, int32_t w) {
    const int64_t runBytes = freeBytes & ~7;
    const int64_t mostRuns = std::min<int64_t>(runBytes / static_cast<int64_t>(sizeof(Bit_Run)),
                                               static_cast<int64_t>(rect.bottom - rect.top) *
                                                   (rect.right - rect.left + 1));
    const int64_t tableBytes =
        freeBytes - ((mostRuns * static_cast<int64_t>(sizeof(Bit_Run)) + 7) & ~7) - 8 * int64_t{w};
    return tableBytes > 0 ? static_cast<int32_t>(tableBytes / sizeof(Edge_Component)) : 0;
}

// Copies the components kept out; returns how many.
int32_t CopyKept(Component_Table &table, int32_t minHeight, int32_t maxHeight, int32_t w, int32_t h,
                 Edge_Component *out, int32_t callerCapacity) {
    const int32_t n =
        std::min(table.Keep(minHeight, maxHeight, w, h, callerCapacity), callerCapacity);
    for (int32_t k = 0; k < n; ++k)
        out[k] = table.Kept(k);
    return n;
}

// The labelling while the runs come, in all of stack B: the row lists first, then the
// table. False when the table filled up before the end (the labelling from a run array,
// whose table may hold more, then decides where it stops).
bool LabelWhileWalking(int32_t minHeight, int32_t maxHeight, int32_t minLen, int32_t maxLen,
                       VX_RECT rect, Edge_Component *out, int32_t *count,
                       Engine_Settings *settings) {
    const Pipeline_State &p = *settings->pipeline;
    Work_Arena *arena = &settings->arena;
    const int32_t w = p.greyWidth;
    const int32_t freeBytes = ArenaFreeB(arena);
    const int32_t blockBytes = freeBytes & ~7;
    const int64_t rowBytes = Row_Labeller::RowBytes(w);
    const int64_t tableRoom = blockBytes - rowBytes;
    const int32_t capacity =
        tableRoom > 0 ? std::min(LeastTableCapacity(freeBytes, rect, w),
                                 static_cast<int32_t>(tableRoom / Component_Table::kEntryBytes))
                      : 0;
    if (capacity <= 0)
        return false;
    auto *block = static_cast<uint8_t *>(ArenaAllocB(blockBytes, arena));
    if (block == nullptr)
        return false;
    Row_Labeller labeller(Component_Table(block + rowBytes, capacity), capacity,
                          reinterpret_cast<Labelled_Run *>(block), w);
    Run_Writer writer(CurrentBitImage(p), BitRowBytes(w), rect, minLen, maxLen,
                      blockBytes / static_cast<int32_t>(sizeof(Bit_Run)));
    for (int32_t y = rect.top; y < rect.bottom && !labeller.full(); ++y)
        labeller.Row(y, rect.right - rect.left, writer);
    const bool done = !labeller.full();
    if (done)
        *count = CopyKept(labeller.table(), minHeight, maxHeight, w, p.greyHeight, out, *count);
    ArenaReleaseB(block, arena);
    return done;
}

// The labelling from a run array of the whole rectangle, the table taking what the runs
// leave: where the table fills up, it stops.
void LabelFromRunArray(int32_t minHeight, int32_t maxHeight, int32_t minLen, int32_t maxLen,
                       VX_RECT rect, Edge_Component *out, int32_t *count,
                       Engine_Settings *settings) {
    const Pipeline_State &p = *settings->pipeline;
    Work_Arena *arena = &settings->arena;
    const int32_t w = p.greyWidth;
    const int32_t callerCapacity = *count;
    *count = 0;

    // Runs take all of stack B, then shrink to what was written.
    const int32_t runBytes = ArenaFreeB(arena) & ~7;
    auto *runs = static_cast<Bit_Run *>(ArenaAllocB(runBytes, arena));
    if (runs == nullptr)
        return;
    int32_t runCount = runBytes / static_cast<int32_t>(sizeof(Bit_Run));
    ExtractBitRuns(minLen, maxLen, rect, runs, &runCount, settings);
    ArenaResizeB(runs, runCount * static_cast<int32_t>(sizeof(Bit_Run)), arena);

    // Two label rows of W entries; the rest of B holds the component table.
    const int64_t labelBytes = 8 * static_cast<int64_t>(w);
    const int64_t tableBytes = ArenaFreeB(arena) - labelBytes;
    const int32_t capacity =
        tableBytes > 0 ? static_cast<int32_t>(tableBytes / sizeof(Edge_Component)) : 0;
    auto *labels = static_cast<int32_t *>(ArenaAllocB(static_cast<int32_t>(labelBytes), arena));
    auto *memory = static_cast<uint8_t *>(
        ArenaAllocB(capacity * static_cast<int32_t>(sizeof(Edge_Component)), arena));
    if (labels == nullptr || memory == nullptr || capacity == 0) {
        ArenaReleaseB(runs, arena);
        return;
    }
    static_assert(Component_Table::kEntryBytes <= sizeof(Edge_Component),
                  "the table fits where the records would");
    Component_Table table(memory, capacity);
    // The label of each run of the previous row and of the current one (a row holds at most
    // w runs), read run against run: the columns of a row that no kept run covers carry no
    // label, and within one kept run every column carries the same one, so the labels a
    // run meets, in column order, are those of the previous row's runs it overlaps.
    int32_t *previousLabels = labels;
    int32_t *currentLabels = labels + w;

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
                const int32_t root = table.RootOf(previousLabels[k - previousFirst]);
                previousLabels[k - previousFirst] = root;
                own = own < 0 ? root : own;
                table.Merge(root, own);
            }
            if (own < 0)
                own = table.Open(run.start, end, RowsOf(y), run.value);
            else
                table.Join(own, run.start, end, RowsOf(y));
            currentLabels[r - rowFirst] = own;
            if (table.size() == capacity) {
                full = true;
                break;
            }
        }
        previousFirst = rowFirst;
        previousEnd = r;
        std::swap(previousLabels, currentLabels);
        ++r; // the row's end marker
    }
    *count = CopyKept(table, minHeight, maxHeight, w, p.greyHeight, out, callerCapacity);
    ArenaReleaseB(runs, arena);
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
    rect = ClampToImage(rect, p.greyWidth, p.greyHeight);
    if (rect.bottom <= rect.top || rect.right <= rect.left) {
        *count = 0;
        return 0;
    }
    if (!LabelWhileWalking(minHeight, maxHeight, minLen, maxLen, rect, out, count, settings))
        LabelFromRunArray(minHeight, maxHeight, minLen, maxLen, rect, out, count, settings);
    return 0;
}

} // namespace lpr
