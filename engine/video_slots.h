// The voting slots of the second video mode: every frame is read whole, the readings of
// each vehicle are gathered in a slot while it stays in view, and when it has left they
// are voted into one result.
#pragma once

#include <cstdint>

#include "engine/engine_handle.h"
#include "engine/lpr.h"
#include "engine/records.h"

namespace lpr {

// A slot closes when it missed more frames than this in a row.
constexpr int32_t kMaxSlotMisses = 7;
// A slot with fewer readings gives no result.
constexpr int32_t kMinVotedReadings = 3;
// Of the bytes 2..6 of two texts, this many must be equal for one plate.
constexpr int32_t kSlotMatchBytes = 4;
// Text positions voted character by character (after the two province bytes).
constexpr int32_t kFirstVotedByte = 2;
constexpr int32_t kLastVotedByte = 7;

// Letters and digits a plate position is voted among, in tie-breaking order: 1 to 9, 0,
// then A to Z without I and O.
constexpr char kVotingAlphabet[] = "1234567890ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr int32_t kVotingAlphabetSize = sizeof(kVotingAlphabet) - 1;
static_assert(kVotingAlphabetSize == 34, "the voting alphabet has 34 characters");

bool PlateTextsMatch(const char *a, const char *b);

// Result plate type of the voting mode from an internal plate type (the reading's
// endings aside).
int32_t VotedPlateType(int32_t internalType);

// Votes the slot's readings into result. frameWidth and frameHeight are the size of this
// call's frames; the slot's frame is copied into the result's frame buffer (when it has
// one) only when it has that size too. Returns true when a result was written.
bool VoteSlotResult(LPR_Result *result, const Video_Slot *slot, int32_t frameHeight,
                    int32_t frameWidth, uint8_t pixelLayout);

} // namespace lpr
