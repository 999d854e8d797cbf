// Entries listed by a small whole-number key, in one counting pass and one placing pass.
#pragma once

#include <algorithm>
#include <cstdint>

namespace lpr {

// forEachEntry(emit) calls emit(key, value) for every entry, key in 0 .. keys - 1, and must
// give the same entries in the same order each time. Afterwards the values of key k stand
// at start[k] .. start[k + 1] - 1 of `values`, in the order they were given (start[keys]:
// the number of entries). `start` holds keys + 1 offsets.
template <typename Value, typename ForEachEntry>
void OrderByKey(int32_t keys, int32_t *start, Value *values, ForEachEntry forEachEntry) {
    std::fill(start, start + keys + 1, 0);
    forEachEntry([start](int32_t key, const Value &) { ++start[key + 1]; });
    for (int32_t key = 0; key < keys; ++key)
        start[key + 1] += start[key];
    // The offsets move on as they are used and are put back afterwards.
    forEachEntry(
        [start, values](int32_t key, const Value &value) { values[start[key]++] = value; });
    for (int32_t key = keys; key > 0; --key)
        start[key] = start[key - 1];
    start[0] = 0;
}

} // namespace lpr
