// Speed of LPR_RecognizeImage with the phone's configuration on the photos of
// scenes/general (one core; the engine has no threads). Each photo is one benchmark, so
// the report gives the time per photo; the median over them is the engine's figure.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QString>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/lpr.h"
#include "platform/packed_rgb_image.h"
#include "tools/lpr-read/plate_reading.h"

namespace {

// When the KESTRUNE_SHARED_DATA environment variable is set, it overrides the folder compiled in
// under the same name, so the photos can be read from elsewhere without a rebuild.
QString SharedData() {
    const char *env = std::getenv("KESTRUNE_SHARED_DATA");
    return QString::fromUtf8(env != nullptr ? env : KESTRUNE_SHARED_DATA);
}

struct Engine_Deleter {
    void operator()(LPR_Handle *h) const { LPR_FreeEngine(h); }
};

// The engine is built once, on the first call, from the phone configuration, and Engine_Deleter
// frees it when the static is destroyed at exit. Every registered photo runs on this one engine,
// so any state the engine keeps carries from one photo to the next.
LPR_Handle *PhoneEngine() {
    static std::unique_ptr<LPR_Handle, Engine_Deleter> engine([] {
        const LPR_Config config = kestrune::read::PhoneConfig();
        return LPR_CreateEngine(&config);
    }());
    return engine.get();
}

// photo refers to an image owned by Photos(), which keeps it alive until every benchmark has run.
void RecognizePhoto(benchmark::State &state, const kestrune::PackedRgbImage &photo) {
    LPR_Result results[4] = {};
    int32_t plates = 0;
    for (auto _ : state) {
        plates = LPR_RecognizeImage(photo.pixels(), photo.width, photo.height, results, nullptr,
                                    PhoneEngine());
        benchmark::DoNotOptimize(results);
    }
    // Only the plate count of the last iteration is reported.
    state.counters["plates"] = plates;
}

std::vector<std::unique_ptr<kestrune::PackedRgbImage>> &Photos() {
    static std::vector<std::unique_ptr<kestrune::PackedRgbImage>> photos;
    return photos;
}

} // namespace

int main(int argc, char **argv) {
    const QDir folder(SharedData() + QStringLiteral("/scenes/general"));
    for (const QString &file :
         folder.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
        auto photo = std::make_unique<kestrune::PackedRgbImage>(
            kestrune::packRgbImage(QImage(folder.filePath(file))));
        // Photos that fail to decode, or that are 3000 pixels or more on a side, are skipped and
        // never registered.
        if (photo->isNull() || photo->width >= 3000 || photo->height >= 3000)
            continue;
        benchmark::RegisterBenchmark(("Recognize/" + file.toStdString()).c_str(), RecognizePhoto,
                                     *photo)
            ->Unit(benchmark::kMillisecond);
        // The photo is moved into Photos() only after registration, because the benchmark keeps a
        // reference to *photo. Moving the unique_ptr leaves the image at the same address.
        Photos().push_back(std::move(photo));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
