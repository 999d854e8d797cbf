// Picking the blobs that form one line of characters, and putting back together a first
// character that fell apart into pieces.
#pragma once

#include <cstdint>

#include "engine/char_blobs.h"

namespace lpr {

// Two boxes belong to one line of characters: similar heights and centres, both narrower
// than tall.
bool CharsInLine(const Kept_Blob &p, const Kept_Blob &q);

// Groups the n blobs (sorted by left edge) into lines and appends to selected the largest
// group (the first such group on ties), then every other blob in line with one already
// taken; marks them used and sorts selected by left edge. group and groupSize are scratch of
// n and n + 1 values.
void SelectCharLine(Kept_Blob *blobs, int32_t n, int32_t *group, int32_t *groupSize,
                    Kept_Blob_List *selected);

// A first (Chinese) character that fell apart: the pieces of the n blobs left of selected
// box k, at its height, are put together and inserted at position k as an assembled box;
// k = 0, then 1, stopping at the first success.
void RecoverFirstChar(const Kept_Blob *blobs, int32_t n, Kept_Blob_List *selected);

} // namespace lpr
