/*
 * Supplies benchmark pictures of a requested size as packed R,G,B bytes, with three bytes per
 * pixel. The first request for each size builds the picture and caches it, so later calls return
 * the same object. Load scales and centre-crops a street photo from the shared data. When that
 * photo cannot be read, it falls back to DrawnScene, which draws a synthetic street with a blue
 * plate. The returned reference stays valid for the run, because inserting into std::map never
 * moves existing elements.
 */
#include "bench/engine_front/bench_photos.h"

#include "platform/packed_rgb_image.h"

#include <QImage>
#include <map>
#include <utility>

namespace kestrune::bench {
namespace {

// Grey street, blue plate with seven white characters, and some texture.
Bench_Photo DrawnScene(int32_t width, int32_t height) {
    Bench_Photo photo{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    // The linear congruential sequence from a fixed seed gives the same texture on every run. seed
    // >> 27 keeps the top five bits, 0..31, so every byte lies in 100..131, a dim grey.
    uint32_t seed = 7;
    for (size_t i = 0; i < photo.rgb.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        photo.rgb[i] = static_cast<uint8_t>(100 + (seed >> 27));
    }
    const auto fill = [&](int32_t l, int32_t t, int32_t r, int32_t b, uint8_t cr, uint8_t cg,
                          uint8_t cb) {
        for (int32_t y = t; y < b; ++y) {
            for (int32_t x = l; x < r; ++x) {
                uint8_t *px = &photo.rgb[(static_cast<size_t>(y) * width + x) * 3];
                px[0] = cr;
                px[1] = cg;
                px[2] = cb;
            }
        }
    };
    // The plate is 140 x 44, centred across the width and starting two thirds down. For 1920 x
    // 1080, left = 890 and top = 720. The seven 10-wide bars start at left + 11 and step by 18, so
    // the last spans left + 119 to left + 129, inside the plate.
    const int32_t left = width / 2 - 70;
    const int32_t top = height * 2 / 3;
    fill(left, top, left + 140, top + 44, 20, 60, 200);
    for (int32_t k = 0; k < 7; ++k)
        fill(left + 11 + 18 * k, top + 8, left + 21 + 18 * k, top + 36, 240, 240, 240);
    return photo;
}

Bench_Photo Load(int32_t width, int32_t height) {
    QImage image(QStringLiteral(KESTRUNE_SHARED_DATA "/scenes/general/010.jpg"));
    if (image.isNull())
        return DrawnScene(width, height);
    // KeepAspectRatioByExpanding scales until both sides are at least the target, and the copy
    // then takes the centre. For example, a 4:3 photo asked for at 1920 x 1080 becomes 1920 x 1440
    // and is cropped from row 180.
    image = image.scaled(width, height, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QByteArray rows = packRgbRows(
        image.copy((image.width() - width) / 2, (image.height() - height) / 2, width, height));
    return Bench_Photo{width, height, std::vector<uint8_t>(rows.begin(), rows.end())};
}

} // namespace

const Bench_Photo &PhotoOfSize(int32_t width, int32_t height) {
    static std::map<std::pair<int32_t, int32_t>, Bench_Photo> photos;
    auto it = photos.find({width, height});
    if (it == photos.end())
        it = photos.emplace(std::make_pair(width, height), Load(width, height)).first;
    return it->second;
}

} // namespace kestrune::bench
