#pragma once

// Saving a checked record one of the two ways. Either way the record is in the cache
// archive, with its photo, before anything else happens, so quitting, a crash or a dead
// battery while the server has not answered loses nothing.

#include "collection/cart_static.h"

namespace kestrune {

// Writes the record to the cache archive marked as being sent, then sends its form and
// photo to "CarStatic/createApp.do" (status-bar banner with progress and outcome). The
// server's acceptance removes it from the archive; a failure clears the mark and tells the
// user it was kept. False when the record could not be written: nothing is sent, a tip
// has been shown and the caller keeps its form for another try.
bool uploadCollection(const CartStatic &record);

// Appends the record to the cache archive. False when it could not be written: a tip
// has been shown and the caller keeps its form for another try.
bool cacheCollection(const CartStatic &record);

inline constexpr const char *kTipNotKeptNotSent = "记录未能存入缓存，未上传，请稍后再试";

} // namespace kestrune
