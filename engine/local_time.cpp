#include "engine/local_time.h"

#include <chrono>
#include <ctime>

namespace lpr {

Time_Stamp LocalTimeNow() {
    using namespace std::chrono;
    const system_clock::time_point now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const int64_t micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
    // The engine runs on one thread; nothing else of it reads the shared tm.
    const std::tm *local = std::localtime(&seconds);
    if (local == nullptr)
        return Time_Stamp{};
    return Time_Stamp{local->tm_year + 1900,
                      local->tm_mon + 1,
                      local->tm_mday,
                      local->tm_hour,
                      local->tm_min,
                      local->tm_sec,
                      static_cast<int32_t>((micros < 0 ? micros + 1000000 : micros) / 1000)};
}

} // namespace lpr
