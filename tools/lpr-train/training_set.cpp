/*
 * Builds the character training and held-out sets as feature vectors from five job kinds: real
 * character crops, template-fitted plate crops, engine cuts of plate pictures, glyphs rendered
 * from fonts, and drawn plate-font plates. build loads every source and lists one job per source
 * and variant, with a seed mixed from options.seed, the kind and the indices. It runs the jobs in
 * parallel, each writing only its own results slot. Variant 0 is the clean sample, and only
 * training-split crops, plates and pictures get extra variants. Results are joined in job order,
 * so the set does not depend on thread timing.
 */
#include "tools/lpr-train/training_set.h"

#include "tools/lpr-train/char_classes.h"
#include "tools/lpr-train/font_plates.h"
#include "tools/lpr-train/parallel_for.h"
#include "tools/lpr-train/plate_crop_reading.h"
#include "tools/lpr-train/plate_pictures.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kestrune::train {

namespace {

enum class JobKind { RealCrop, Plate, Rendered, Picture, FontPlate };

// A box the engine cut from a drawn plate teaches the character whose cell it overlaps by
// at least this much (intersection over union); other boxes took a neighbour's part, the
// board's edge or the separator.
constexpr double kFontCellOverlap = 0.5;

// Intersection over union; two empty boxes give 0.
double overlap(const QRectF &a, const QRectF &b) {
    const QRectF both = a.intersected(b);
    const double inter = both.width() * both.height();
    const double uni = a.width() * a.height() + b.width() * b.height() - inter;
    return uni > 0 ? inter / uni : 0;
}

struct Job {
    JobKind kind;
    int index;   // crop, plate or class index
    int variant; // 0 = clean
    Split split;
    uint32_t seed;
};

// The result depends only on the four inputs. A job's randomness is therefore fixed by the
// options' seed, a per-kind salt and its indices, whichever thread runs it.
uint32_t mixSeed(uint32_t seed, uint32_t a, uint32_t b, uint32_t c) {
    uint64_t h = seed * 0x9E3779B97F4A7C15ull;
    for (uint32_t v : {a, b, c}) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
    }
    return uint32_t(h ^ (h >> 31));
}

// A plate with jittered boxes and mild camera variation.
void varyPlate(const RealPlate &plate, const TrainingSetOptions &options, std::mt19937 &rng,
               GreyImage &image, std::vector<PixelBox> &boxes) {
    // Applies a blur of up to 0.7, a gain of 0.7 to 1.2, an offset of ±20 and a noise deviation of
    // up to 8 to the fitted grey plate; the boxes start from the fit.
    std::uniform_real_distribution<float> unit(0, 1);
    FloatImage f = toFloat(plate.grey);
    gaussianBlur(f, unit(rng) * 0.7f);
    const float gain = 0.7f + 0.5f * unit(rng);
    const float offset = (unit(rng) - 0.5f) * 40;
    std::normal_distribution<float> noise(0, unit(rng) * 8);
    for (float &p : f.pixels)
        p = p * gain + offset + noise(rng);
    image = toGrey(f);
    boxes = plate.fit.boxes;
    // The engine places the end boxes from a straight template through the middle
    // characters; on a plate seen at an angle the first box lands to the right of the
    // province (its left part cut off) and the last one off its character, so the end
    // characters are taught in those places too.
    if (options.firstBoxShift > 0 && !boxes.empty()) {
        // u lies in [-0.6, 1.4), so the shift goes right 70 % of the time. With firstBoxShift 0.3
        // and a 20-pixel box, u = 1 moves the box 6 pixels right.
        const float u = unit(rng) * 2 - 0.6f; // mostly to the right
        boxes.front().x =
            int(std::lround(boxes.front().x + u * options.firstBoxShift * float(boxes.front().w)));
    }
    if (options.lastBoxShift > 0 && boxes.size() > 1) {
        const float u = unit(rng) * 2 - 1;
        boxes.back().x =
            int(std::lround(boxes.back().x + u * options.lastBoxShift * float(boxes.back().w)));
    }
    // Each edge moves by up to 6 % of the box's height, which is ±1.8 pixels for a 30-pixel box.
    // The clamps keep boxes inside the image and at least 2 pixels wide and high.
    for (PixelBox &b : boxes) {
        const float j = 0.06f * b.h;
        auto move = [&](int v) { return int(std::lround(v + (unit(rng) * 2 - 1) * j)); };
        int left = move(b.x), right = move(b.x + b.w);
        int top = move(b.y), bottom = move(b.y + b.h);
        left = std::clamp(left, 0, image.width - 3);
        top = std::clamp(top, 0, image.height - 3);
        right = std::clamp(right, left + 2, image.width - 1);
        bottom = std::clamp(bottom, top + 2, image.height - 1);
        b = {left, top, right - left, bottom - top};
    }
}

// Letters, then classes above 30, then the remaining lower classes each get their own count.
int renderedCount(int classIndex, const TrainingSetOptions &o) {
    if (classIndex >= kFirstLetterClass)
        return o.renderedLatin;
    if (classIndex > 30)
        return o.renderedRare;
    return o.renderedProvince;
}

TrainingSet build(const TrainingSetOptions &options, bool heldOutOnly) {
    TrainingSet set;
    const std::vector<RealChar> crops = loadCharCrops(options.dataDir);
    const std::vector<RealPlate> plates = loadPlates(options.dataDir);
    const std::vector<PlatePicture> pictures = loadPlatePictures(options.dataDir, heldOutOnly);
    const PlateFont plateFont(options.dataDir);
    set.fontProblem = plateFont.problem();
    GlyphRenderer renderer;
    set.chineseFaces = renderer.chineseFaces();
    set.latinFaces = renderer.latinFaces();
    std::vector<std::vector<GlyphSource>> glyphs(kClassCount);
    for (int c = 0; c < kClassCount; ++c)
        glyphs[size_t(c)] = renderer.render(c);

    // A picture of a labelled plate crop shares the crop's plate, so that a plate whose
    // label belongs to another picture is left out of both.
    QHash<QString, int> plateOfKey;
    // Pictures from the crop folders have keys of the same form as plates, so they map to the
    // plate's index; scene pictures map to -1.
    for (size_t k = 0; k < plates.size(); ++k)
        plateOfKey.insert(plates[k].key, int(k));
    std::vector<int> pictureKeyPlate(pictures.size(), -1);
    for (size_t i = 0; i < pictures.size(); ++i)
        pictureKeyPlate[i] = plateOfKey.value(pictures[i].key, -1);
    std::vector<Job> jobs;
    const uint32_t s = options.seed;
    for (size_t i = 0; i < crops.size(); ++i) {
        const Split split = crops[i].split;
        if (heldOutOnly && split != Split::HeldOut)
            continue;
        // Validation and held-out crops get only the clean variant.
        const int variants = split == Split::Train ? 1 + options.realVariants : 1;
        for (int v = 0; v < variants; ++v)
            jobs.push_back(
                {JobKind::RealCrop, int(i), v, split, mixSeed(s, 1, uint32_t(i), uint32_t(v))});
    }
    for (size_t i = 0; i < plates.size(); ++i) {
        // Refused plates are counted before any filter. Excluded plates count as neither refused
        // nor fitted, and fitted plates are counted before the held-out filter.
        if (!plates[i].fit.ok) {
            ++set.platesRefused;
            continue;
        }
        // A geometric-cut-only entry drops only this template-cut job. The picture jobs below test
        // only the plain key, so they stay.
        if (options.excludedPlates.contains(plates[i].key) ||
            options.excludedPlates.contains(geometricCutOnlyEntry(plates[i].key)))
            continue;
        ++set.platesFitted;
        const Split split = plates[i].split;
        if (heldOutOnly && split != Split::HeldOut)
            continue;
        const int variants = split == Split::Train ? 1 + options.plateVariants : 1;
        for (int v = 0; v < variants; ++v)
            jobs.push_back(
                {JobKind::Plate, int(i), v, split, mixSeed(s, 2, uint32_t(i), uint32_t(v))});
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Split split = pictures[i].split;
        if (options.excludedPlates.contains(pictures[i].key) ||
            (heldOutOnly && split != Split::HeldOut))
            continue;
        const int variants = split == Split::Train ? 1 + options.pictureVariants : 1;
        for (int v = 0; v < variants; ++v)
            jobs.push_back(
                {JobKind::Picture, int(i), v, split, mixSeed(s, 5, uint32_t(i), uint32_t(v))});
    }
    // Rendered variants start at 1, so every rendering is augmented. Held-out renderings are made
    // in both builds; training renderings only in the full build.
    for (int c = 0; c < kClassCount; ++c) {
        if (!heldOutOnly)
            for (int v = 0; v < renderedCount(c, options); ++v)
                jobs.push_back({JobKind::Rendered, c, v + 1, Split::Train,
                                mixSeed(s, 3, uint32_t(c), uint32_t(v))});
        // Held-out renderings use a seed space of their own.
        for (int v = 0; v < options.renderedHeldOut; ++v)
            jobs.push_back({JobKind::Rendered, c, v + 1, Split::HeldOut,
                            mixSeed(s ^ 0x5A5A5A5Au, 4, uint32_t(c), uint32_t(v))});
    }

    // Drawn plates are made only when the plate font has loaded.
    if (plateFont.ok()) {
        if (!heldOutOnly)
            for (int i = 0; i < options.fontPlates; ++i)
                jobs.push_back(
                    {JobKind::FontPlate, i, 1, Split::Train, mixSeed(s, 6, uint32_t(i), 0)});
        for (int i = 0; i < options.fontPlatesHeldOut; ++i)
            jobs.push_back({JobKind::FontPlate, i, 1, Split::HeldOut,
                            mixSeed(s ^ 0x5A5A5A5Au, 7, uint32_t(i), 0)});
    }

    std::vector<std::vector<CharItem>> results(jobs.size());
    // Each worker keeps its own engine scratch.
    struct Scratch {
        EngineFeatures engine;
        CropReadingEngine reader;
        std::vector<FeatureVector> features;
    };
    parallelForWith<Scratch>(jobs.size(), options.threads, [&](Scratch &scratch, size_t j) {
        EngineFeatures &engine = scratch.engine;
        std::vector<FeatureVector> &features = scratch.features;
        const Job &job = jobs[j];
        std::mt19937 rng(job.seed);
        std::vector<CharItem> &out = results[j];
        if (job.kind == JobKind::Picture) {
            const PlatePicture &picture = pictures[size_t(job.index)];
            // Only variants above 0 are varied; variant 0 is the plain margin cut.
            const QImage candidate = plateCandidate(picture, job.variant > 0 ? &rng : nullptr);
            const std::vector<AttemptReading> attempts =
                readPlateCrop(candidate, scratch.reader, true);
            // Only the directly preceding kept attempt is compared. attemptIndex counts skipped
            // attempts too, so numbering follows readPlateCrop's order.
            const std::vector<FeatureVector> *previous = nullptr;
            int attemptIndex = 0;
            for (const AttemptReading &attempt : attempts) {
                ++attemptIndex;
                // One row of the labelled number of characters, each box a character; an
                // attempt that cut exactly as the one before teaches nothing new.
                if (attempt.layout != 0 || attempt.features.size() != picture.classes.size() ||
                    (previous != nullptr && *previous == attempt.features))
                    continue;
                previous = &attempt.features;
                // The first box is left out: where the plate's frame, bolts or a dark
                // border meet the first character, the engine's first box takes some of
                // them, and teaching those cuts as provinces blurred the province classes
                // (held-out provinces of the ccpd plate cuts fell from 92 to 51 %; taught
                // only where the first box overlaps the plate's geometric province box,
                // the ccpd photos read right fell from 75 to 66 %). The provinces learn
                // from the other sources, cut by the plate's geometry, and from the
                // plate-font plates.
                for (size_t k = 1; k < attempt.features.size(); ++k) {
                    CharItem item;
                    item.classIndex = picture.classes[k];
                    item.origin = picture.origin;
                    item.split = job.split;
                    item.position = int(k);
                    // Readings are numbered by job and attempt, so the same options number
                    // them alike.
                    item.reading = int(j) * 4 + attemptIndex - 1;
                    item.plate = pictureKeyPlate[size_t(job.index)];
                    item.augmented = job.variant > 0;
                    item.features = attempt.features[k];
                    out.push_back(item);
                }
            }
            return;
        }
        if (job.kind == JobKind::FontPlate) {
            const FontPlate drawn = plateFont.draw(rng);
            PlatePicture picture;
            picture.origin = Origin::PlateFontCut;
            picture.image = drawn.image;
            picture.plate = QRectF(drawn.image.rect());
            QTransform placement;
            // placement maps the drawn plate's cells into candidate pixels, where they can be
            // compared with the engine's cuts.
            const QImage candidate = plateCandidate(picture, &rng, &placement);
            std::vector<QRectF> cells;
            for (const QRectF &cell : drawn.cells)
                cells.push_back(placement.mapRect(cell));
            const std::vector<FeatureVector> *previous = nullptr;
            std::uniform_real_distribution<float> unit(0, 1);
            for (const AttemptReading &attempt :
                 readPlateCrop(candidate, scratch.reader, true, drawn.twoRow)) {
                if (attempt.features.empty() ||
                    (previous != nullptr && *previous == attempt.features))
                    continue;
                previous = &attempt.features;
                std::vector<bool> taken(cells.size(), false);
                for (size_t k = 0; k < attempt.features.size(); ++k) {
                    // Each cut takes the untaken cell with the highest overlap of at least 0.5,
                    // and on a tie the later cell wins. A cut matching no cell teaches nothing,
                    // and each cell teaches at most once per attempt.
                    size_t best = cells.size();
                    double bestOverlap = kFontCellOverlap;
                    for (size_t c = 0; c < cells.size(); ++c) {
                        const double o = overlap(QRectF(attempt.cuts[k]), cells[c]);
                        if (!taken[c] && o >= bestOverlap) {
                            bestOverlap = o;
                            best = c;
                        }
                    }
                    if (best == cells.size())
                        continue;
                    taken[best] = true;
                    const int classIndex = drawn.classes[best];
                    // In training, letters are kept with probability fontLatinShare. Held-out
                    // plates keep all letters and draw no number here.
                    if (classIndex >= kFirstLetterClass && job.split == Split::Train &&
                        unit(rng) >= options.fontLatinShare)
                        continue;
                    CharItem item;
                    item.classIndex = classIndex;
                    item.origin = Origin::PlateFontCut;
                    item.split = job.split;
                    item.augmented = true;
                    item.features = attempt.features[k];
                    out.push_back(item);
                }
            }
            return;
        }
        if (job.kind == JobKind::Plate) {
            const RealPlate &plate = plates[size_t(job.index)];
            GreyImage image = plate.grey;
            std::vector<PixelBox> boxes = plate.fit.boxes;
            // varyPlate overwrites both copies; variant 0 uses the fit as it is.
            if (job.variant > 0)
                varyPlate(plate, options, rng, image, boxes);
            if (!engine.plateFeatures(image, boxes, features))
                return;
            for (size_t k = 0; k < boxes.size(); ++k) {
                // Slots that the crop's edge cuts off are left out; position k is the slot number.
                if (!plate.fit.whole[k])
                    continue;
                CharItem item;
                item.classIndex = plate.classes[k];
                item.origin = plate.origin;
                item.split = job.split;
                item.position = int(k);
                item.plate = job.index;
                item.augmented = job.variant > 0;
                item.features = features[k];
                out.push_back(item);
            }
            return;
        }
        CharRegion region;
        CharItem item;
        if (job.kind == JobKind::RealCrop) {
            const RealChar &crop = crops[size_t(job.index)];
            item.classIndex = crop.classIndex;
            item.origin = crop.origin;
            // The clean variant is the same every time. Other variants use randomVariation with
            // 0.6, where rendered glyphs use 1.0.
            if (job.variant == 0) {
                region = cleanRegion(crop);
            } else {
                const Variation v = randomVariation(rng, 0.6f, float(crop.glyph.cell.h));
                region = synthesizeChar(crop.glyph, v, rng);
            }
        } else {
            const auto &sources = glyphs[size_t(job.index)];
            if (sources.empty())
                return;
            // One of the class's rendered glyph sources, chosen by the job's generator.
            const GlyphSource &source = sources[rng() % sources.size()];
            item.classIndex = job.index;
            item.origin = Origin::Rendered;
            const Variation v = randomVariation(rng, 1.0f, float(source.cell.h));
            region = synthesizeChar(source, v, rng);
        }
        item.split = job.split;
        item.augmented = job.variant > 0;
        // A failed feature extraction drops the job's only item.
        if (!engine.plateFeatures(region.image, {region.box}, features))
            return;
        item.features = features[0];
        out.push_back(item);
    });
    // plateKeys follows the plates' order, so an item's plate index looks up its key.
    for (const RealPlate &plate : plates)
        set.plateKeys.push_back(plate.key);
    for (size_t j = 0; j < jobs.size(); ++j) {
        if (jobs[j].kind == JobKind::Picture) {
            ++set.pictureCandidates;
            // Each picture job adds one candidate and as many readings as there are distinct
            // reading numbers among its items, that is, attempts that yielded items.
            std::vector<int> seen;
            for (const CharItem &item : results[j])
                if (std::find(seen.begin(), seen.end(), item.reading) == seen.end())
                    seen.push_back(item.reading);
            set.pictureReadings += int(seen.size());
        }
        for (CharItem &item : results[j])
            set.items.push_back(item);
    }
    return set;
}

} // namespace

TrainingSet buildTrainingSet(const TrainingSetOptions &options) {
    return build(options, false);
}

QString geometricCutOnlyEntry(const QString &plateKey) {
    return QStringLiteral("geometric-cut-only ") + plateKey;
}

QStringList readExcludedPlates(const QString &path) {
    QFile file(path);
    // A missing file excludes nothing. Lines are trimmed and blank ones skipped, so carriage
    // returns before line feeds are dropped too.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            keys << line.trimmed();
    return keys;
}

// Only held-out jobs are made and only held-out pictures are loaded. Picture and job indices, and
// so reading numbers, therefore differ from the full build's.
TrainingSet buildHeldOutSet(const TrainingSetOptions &options) {
    return build(options, true);
}

} // namespace kestrune::train
