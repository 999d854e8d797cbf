#pragma once

// Saving a checked record one of the two ways. Neither waits for anything the screen
// holds, so a record is kept even when its screen is gone before the server answers.

#include "collection/cart_static.h"

namespace kestrune {

// Sends the record's form and photo to "CarStatic/createApp.do" (status-bar banner with
// progress and outcome). When the upload fails (no answer, or a refusal) the record goes
// into the cache archive with its photo and the user is told so.
void uploadCollection(const CartStatic &record);

// Appends the record to the cache archive. False when it could not be written: a tip
// has been shown and the caller keeps its form for another try.
bool cacheCollection(const CartStatic &record);

inline constexpr const char *kTipUploadFailedCached = "上传失败，记录已存入缓存";
inline constexpr const char *kTipUploadFailedNotCached = "上传失败，记录也未能存入缓存";

} // namespace kestrune
