// The photos the benchmarks run on, as packed R,G,B.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrune::bench {

struct Bench_Photo {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> rgb;
};

// A street photo of the shared data scaled (and cropped) to width x height; a drawn scene
// with a plate when the photo cannot be read.
const Bench_Photo &PhotoOfSize(int32_t width, int32_t height);

} // namespace kestrune::bench
