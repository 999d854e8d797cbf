// Writes every result of the recognise call, one line per call and per result record, for
// the scene photos of the shared data and for the worst-case pictures, in both field modes
// and the three run modes. Two builds of the engine give the same text exactly when their
// results are the same (the local time of the video modes left out):
//
//   engine_result_dump > new.txt; (older build)/engine_result_dump > old.txt; cmp old.txt new.txt
//
// Arguments: none (everything), or "noise" / "photos" for one half.
#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QStringList>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/engine_worst/worst_case_images.h"
#include "engine/lpr.h"

namespace {

using kestrune::bench::Rgb_Picture;

// The name labels each call line, so two dumps can be matched picture by picture.
struct Named_Picture {
    std::string name;
    Rgb_Picture picture;
};

// 64-bit FNV-1a, with its standard offset basis and prime, lets a whole frame buffer be compared
// through one hash instead of by printing its bytes.
uint64_t Fnv1a(const uint8_t *bytes, size_t size) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t k = 0; k < size; ++k) {
        hash ^= bytes[k];
        hash *= 1099511628211ull;
    }
    return hash;
}

// The text is printed as hex up to its first zero byte or the end of the array, so any encoding
// prints the same way. The confidence is printed as its raw float bits, so a difference in the
// last bit shows, which a rounded decimal could hide.
void PrintResult(int32_t index, const LPR_Result &r, size_t frameBytes) {
    std::printf("  [%d] text=", index);
    for (size_t k = 0; k < sizeof(r.text) && r.text[k] != 0; ++k)
        std::printf("%02x", static_cast<uint8_t>(r.text[k]));
    uint32_t confidenceBits;
    std::memcpy(&confidenceBits, &r.confidence, sizeof(confidenceBits));
    std::printf(" rect=%d,%d,%d,%d conf=%08" PRIx32 " type=%d dir=%d colours=%d,%d", r.left, r.top,
                r.right, r.bottom, confidenceBits, r.plateType, r.direction, r.vehicleColour1,
                r.vehicleColour2);
    // frameBuffer is non-null only where DumpConfiguration handed out a buffer. The hash covers
    // this picture's bytes.
    if (r.frameBuffer != nullptr)
        std::printf(" frame=%016" PRIx64, Fnv1a(r.frameBuffer, frameBytes));
    std::printf("\n");
}

// One engine per configuration; the pictures are its stream of frames, in order.
void DumpConfiguration(const std::vector<Named_Picture> &pictures, int32_t fieldMode,
                       int32_t runMode) {
    // The engine is sized for the largest picture in the list, with each side capped at 2999. With
    // the 2999 x 2999 noise pictures included, the engine is 2999 x 2999.
    int32_t largestW = 0;
    int32_t largestH = 0;
    for (const Named_Picture &p : pictures) {
        largestW = std::max(largestW, std::min(p.picture.width, 2999));
        largestH = std::max(largestH, std::min(p.picture.height, 2999));
    }
    const LPR_Config config =
        kestrune::bench::PhoneConfigWith(fieldMode, runMode, largestW, largestH);
    LPR_Handle *engine = LPR_CreateEngine(&config);
    // A configuration without an engine prints one line and moves on, so the rest of the dump is
    // still written.
    if (engine == nullptr) {
        std::printf("field %d run %d: no engine\n", fieldMode, runMode);
        return;
    }
    // This holds room for four frames of the largest size, one for each result record.
    std::vector<uint8_t> frames(4 * static_cast<size_t>(largestW) * largestH * 3);
    for (const Named_Picture &p : pictures) {
        const size_t frameBytes = static_cast<size_t>(p.picture.width) * p.picture.height * 3;
        LPR_Result results[4];
        // The records are zeroed and their text filled with 0x5a, so a record the engine leaves
        // alone prints the same known bytes in both builds.
        std::memset(results, 0, sizeof(results));
        for (int32_t k = 0; k < 4; ++k) {
            std::memset(results[k].text, 0x5a, sizeof(results[k].text));
            // A record gets a frame buffer only in run modes 1 and 2, and only when four frames of
            // this picture fit. A photo larger than the 2999 cap in either direction gets none.
            results[k].frameBuffer = runMode != 0 && frameBytes * 4 <= frames.size()
                                         ? frames.data() + k * frameBytes
                                         : nullptr;
        }
        const int32_t n = LPR_RecognizeImage(p.picture.rgb.data(), p.picture.width,
                                             p.picture.height, results, nullptr, engine);
        std::printf("field %d run %d %s %dx%d -> %d\n", fieldMode, runMode, p.name.c_str(),
                    p.picture.width, p.picture.height, n);
        // A call that found nothing still writes the vehicle colours of the first record.
        const int32_t shown = n > 0 ? n : 1;
        for (int32_t k = 0; k < shown && n >= 0; ++k)
            PrintResult(k, results[k], frameBytes);
        // Flushing after each picture keeps the output written so far if a later call aborts the
        // program.
        std::fflush(stdout);
    }
    LPR_FreeEngine(engine);
}

std::vector<Named_Picture> ScenePhotos() {
    std::vector<Named_Picture> photos;
    const QString root =
        QString::fromStdString(kestrune::bench::SharedDataFolder()) + QStringLiteral("/scenes");
    QDirIterator it(root, {QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    // Sorting fixes the order of the photos, so both builds see the same stream of frames.
    files.sort();
    for (const QString &file : files) {
        Named_Picture p{QDir(root).relativeFilePath(file).toStdString(),
                        kestrune::bench::ReadPhoto(file.toStdString())};
        // A width of 0 marks a picture that could not be read, and such pictures are left out.
        if (p.picture.width > 0)
            photos.push_back(std::move(p));
    }
    return photos;
}

std::vector<Named_Picture> NoisePictures() {
    std::vector<Named_Picture> pictures;
    // The sizes include portrait and tall narrow pictures as well as 2999 x 2999, the largest.
    const std::pair<int32_t, int32_t> sizes[] = {{1280, 720}, {1920, 1080}, {1080, 1920},
                                                 {300, 1080}, {300, 2999},  {2999, 2999}};
    for (const auto &[w, h] : sizes) {
        // Each size gets two seeds, and each seed gives one uniform picture and three
        // salt-and-pepper pictures. That makes 8 per size and 48 in all.
        for (uint32_t seed = 1; seed <= 2; ++seed) {
            const std::string size = std::to_string(w) + "x" + std::to_string(h);
            pictures.push_back({"uniform-" + size + "-" + std::to_string(seed),
                                kestrune::bench::UniformNoise(w, h, seed)});
            for (const int32_t percent : {10, 50, 100}) {
                pictures.push_back(
                    {"salt" + std::to_string(percent) + "-" + size + "-" + std::to_string(seed),
                     kestrune::bench::SaltAndPepper(w, h, percent, seed)});
            }
        }
    }
    const QString general = QString::fromStdString(kestrune::bench::SharedDataFolder()) +
                            QStringLiteral("/scenes/general");
    for (const QString &file :
         QDir(general).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
        // Each general scene is dumped with Gaussian noise of deviation 10 and of deviation 30,
        // with seed 7.
        for (const double deviation : {10.0, 30.0}) {
            Named_Picture p{
                "noisy" + std::to_string(static_cast<int>(deviation)) + "-" + file.toStdString(),
                kestrune::bench::PhotoWithGaussianNoise(
                    (general + QStringLiteral("/") + file).toStdString(), deviation, 7)};
            if (p.picture.width > 0)
                pictures.push_back(std::move(p));
        }
    }
    return pictures;
}

} // namespace

int main(int argc, char **argv) {
    // Any argument other than "photos" or "noise" selects neither half.
    const std::string only = argc > 1 ? argv[1] : "";
    std::vector<Named_Picture> pictures;
    if (only.empty() || only == "photos")
        pictures = ScenePhotos();
    if (only.empty() || only == "noise") {
        std::vector<Named_Picture> noise = NoisePictures();
        for (Named_Picture &p : noise)
            pictures.push_back(std::move(p));
    }
    // Two field modes times three run modes gives six configurations. Each one gets a new engine
    // that is fed the whole list in the same order.
    for (int32_t fieldMode = 0; fieldMode < 2; ++fieldMode) {
        for (int32_t runMode = 0; runMode < 3; ++runMode)
            DumpConfiguration(pictures, fieldMode, runMode);
    }
    return 0;
}
