// The local time stamped on the frames of the video modes.
#pragma once

#include <cstdint>

namespace lpr {

struct Time_Stamp {
    int32_t year;  // in full
    int32_t month; // 1..12
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t millisecond;
};

// The local time now, read once per call.
Time_Stamp LocalTimeNow();

// Writes the seven words in their record order (year, month, day, hour, minute, second,
// millisecond) into any record that keeps them as consecutive int32 fields.
template <typename Record> void StampRecord(Record *record, const Time_Stamp &t) {
    record->year = t.year;
    record->month = t.month;
    record->day = t.day;
    record->hour = t.hour;
    record->minute = t.minute;
    record->second = t.second;
    record->millisecond = t.millisecond;
}

template <typename Record> Time_Stamp StampOf(const Record &record) {
    return Time_Stamp{record.year,   record.month,  record.day,        record.hour,
                      record.minute, record.second, record.millisecond};
}

} // namespace lpr
