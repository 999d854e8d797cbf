/*
 * Measures a classifier model on the training set and finds suspect plates and readings.
 * evaluateModel reads each held-out item under every position type whose range holds its class. It
 * keeps the read under the item's plate type as its natural read, and builds a Markdown report and
 * the figures in AccuracyFigures. The find functions read chosen items once at their plate
 * position, count wrong reads per plate or per reading, and keep the groups above or below a
 * count. figuresToText and figuresFromText write and read those figures as key=value lines.
 */
#include "tools/lpr-train/evaluation.h"

#include "tools/lpr-train/char_classes.h"
#include "tools/lpr-train/mqdf_trainer.h"
#include "tools/lpr-train/parallel_for.h"

#include "engine/char_classes.h"

#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace kestrune::train {

namespace {

// One classification of one item under one position type, whose code is held in type.
struct ItemRead {
    const CharItem *item;
    char type;
    int best;
    uint8_t confidence;
    // The smallest distance among the first ten ranks, or fewer when the range is shorter.
    int32_t minDistance;
    bool readAmongMilitary; // a military item read with only the military classes allowed
};

constexpr int kSichuanClass = 16; // 川

QString percent(size_t right, size_t total) {
    if (total == 0)
        return QStringLiteral("-");
    return QString::number(100.0 * double(right) / double(total), 'f', 2);
}

// Wrong real letters and digits by how many places the same engine reading got wrong. Where
// the cut merged or split a box, every label after it names a neighbouring character, so
// many wrong places in one reading point at the cut rather than at the classifier.
void reportWrongLettersDigitsByReading(const std::vector<const ItemRead *> &natural,
                                       QTextStream &out) {
    // The first pass counts wrong natural reads per reading over real items of every class,
    // Chinese included, so a reading's count covers all of its places.
    std::map<int, int> wrongPlacesOfReading;
    for (const ItemRead *r : natural)
        if (r->item->reading >= 0 && isRealOrigin(r->item->origin))
            wrongPlacesOfReading[r->item->reading] += r->best != r->item->classIndex;
    constexpr int kRows = 5; // crops and geometric cuts, readings with 1, 2, 3, 4+ wrong
    size_t wrong[kRows] = {}, total = 0, elsewhere = 0, rightElsewhere = 0;
    for (const ItemRead *r : natural) {
        if (!isRealOrigin(r->item->origin) || isChineseClass(r->item->classIndex))
            continue;
        ++total;
        // Items with no reading land in column 0. A wrong item inside a reading gives a count of
        // at least 1, capped at 4, so a wrong digit in a reading with 3 wrong places adds to
        // column 3.
        const int places =
            r->item->reading >= 0 ? std::min(4, wrongPlacesOfReading[r->item->reading]) : 0;
        const bool right = r->best == r->item->classIndex;
        wrong[places] += !right;
        // The closing share leaves out readings with 3 or more wrong places, and keeps
        // reading-less items and every item of the other readings.
        if (places < 3) {
            ++elsewhere;
            rightElsewhere += right;
        }
    }
    out << "\nWrong real letters and digits by reading (places wrong in the same engine reading; "
           "crops and geometric cuts belong to no reading):\n\n"
           "| crops and geometric cuts | 1 | 2 | 3 | 4 or more | read |\n"
           "|---|---|---|---|---|---|\n";
    // The five counts come first, then the total in the last column.
    for (size_t n : wrong)
        out << "| " << n << " ";
    out << "| " << total << " |\n\nWithout the readings with 3 or more places wrong: "
        << percent(rightElsewhere, elsewhere) << " % of " << elsewhere << ".\n";
}

} // namespace

// Only held-out items are evaluated.
Evaluation evaluateModel(const lpr::Char_Model &model, const TrainingSet &set, int threads) {
    std::vector<const CharItem *> items;
    for (const CharItem &item : set.items)
        if (item.split == Split::HeldOut)
            items.push_back(&item);
    // Every item under every type that allows its class, plus its natural type.
    std::vector<std::vector<ItemRead>> perItem(items.size());
    // perItem[i] is written only by the call for index i, so no two calls write to the same
    // vector.
    parallelForWith<ClassifyScratch>(items.size(), threads, [&](ClassifyScratch &s, size_t i) {
        const CharItem &item = *items[i];
        for (const PositionType &type : kPositionTypes) {
            // Types whose range leaves out the item's class are skipped, so an item gets one read
            // per type that allows it.
            if (item.classIndex < type.first || item.classIndex > type.last)
                continue;
            s.engine.classify(item.features, type.first, type.last, model, s.ranking);
            int32_t minD = INT32_MAX;
            for (size_t k = 0; k < std::min<size_t>(10, s.ranking.size()); ++k)
                minD = std::min(minD, s.ranking[k].distance);
            const int best = s.ranking[0].classIndex;
            // The confidence comes from the best and second-best distances of this type's ranking.
            const uint8_t confidence =
                lpr::CharConfidence(s.ranking[0].distance, s.ranking[1].distance);
            bool readAmongMilitary = false;
            // Military items are read again among classes 33..42 only. This reuses s.ranking, so
            // best, confidence and minD must be taken before it.
            if (item.classIndex >= kFirstMilitaryClass && item.classIndex <= kLastMilitaryClass) {
                s.engine.classify(item.features, kFirstMilitaryClass, kLastMilitaryClass, model,
                                  s.ranking);
                readAmongMilitary = s.ranking[0].classIndex == item.classIndex;
            }
            perItem[i].push_back({&item, type.code, best, confidence, minD, readAmongMilitary});
        }
    });

    Evaluation eval;
    QString report;
    QTextStream out(&report);
    // The minimum runs over every read, of all origins and types. The loop below visits each read
    // once per type, which does not change a minimum.
    int32_t minDistance = INT32_MAX;

    // Per position type, real characters only.
    out << "| type | classes | held-out real characters | top-1 % |\n|---|---|---|---|\n";
    for (const PositionType &type : kPositionTypes) {
        size_t n = 0, right = 0;
        for (const auto &reads : perItem)
            for (const ItemRead &r : reads) {
                minDistance = std::min(minDistance, r.minDistance);
                // The per-type table counts real-origin reads only.
                if (r.type != type.code || !isRealOrigin(r.item->origin))
                    continue;
                ++n;
                right += r.best == r.item->classIndex;
            }
        out << "| `" << type.code << "` | " << type.first << ".." << type.last << " | " << n
            << " | " << percent(right, n) << " |\n";
    }

    // Natural reads: the type each character meets on a plate.
    std::vector<const ItemRead *> natural;
    // Each type code appears once in kPositionTypes, so natural holds at most one read per item.
    for (const auto &reads : perItem)
        for (const ItemRead &r : reads)
            if (r.type == naturalPositionType(*r.item))
                natural.push_back(&r);

    struct Group {
        QString name;
        size_t n = 0, right = 0;
    };
    // Groups follow the columns: 0 for provinces 0..30, 1 for the other Chinese classes (31, 32,
    // 43..50), 2 for military 33..42, 3 for letters 51..74 and 4 for digits from 75. Class 31
    // falls in group 1.
    auto groupOf = [](int c) {
        if (c <= 30)
            return 0;
        if (c >= kFirstMilitaryClass && c <= kLastMilitaryClass)
            return 2;
        if (c <= kLastChineseClass)
            return 1;
        if (c < kFirstDigitClass)
            return 3;
        return 4;
    };
    // Only these origins get rows, so reads of any other origin appear in no row and no total of
    // this table.
    const Origin origins[] = {Origin::BinaryCrop,    Origin::GreyCrop,      Origin::CcpdPlate,
                              Origin::EasyprPlate,   Origin::LprnetPlate,   Origin::CcpdCropCut,
                              Origin::EasyprCropCut, Origin::LprnetCropCut, Origin::CcpdSceneCut,
                              Origin::Rendered,      Origin::PlateFontCut};
    out << "\nRead as on a plate (provinces with any class `*`, letters and digits with `&`, "
           "plate positions with `*@&&&&&`):\n\n";
    out << "| source | provinces | 港 学 警 消 边 通 森 金 电 挂 | military regions | letters | "
           "digits |\n"
           "|---|---|---|---|---|---|\n";
    size_t realLD = 0, realLDRight = 0, realProv = 0, realProvRight = 0;
    size_t marks = 0, marksRight = 0, military = 0, militaryRight = 0, militaryAmongThemselves = 0;
    for (Origin origin : origins) {
        Group groups[5];
        for (const ItemRead *r : natural) {
            if (r->item->origin != origin)
                continue;
            const int group = groupOf(r->item->classIndex);
            Group &g = groups[group];
            ++g.n;
            g.right += r->best == r->item->classIndex;
            // These are the military reads that are right with only the military classes allowed,
            // from non-real origins only, to match the military denominator below.
            if (group == 2 && !isRealOrigin(origin))
                militaryAmongThemselves += r->readAmongMilitary;
        }
        out << "| " << originName(origin);
        for (const Group &g : groups)
            out << " | " << percent(g.right, g.n) << " (" << g.n << ")";
        out << " |\n";
        // Real origins feed the province and letter-digit totals, and the other origins feed the
        // marks and military totals.
        if (isRealOrigin(origin)) {
            realLD += groups[3].n + groups[4].n;
            realLDRight += groups[3].right + groups[4].right;
            realProv += groups[0].n;
            realProvRight += groups[0].right;
        } else {
            marks += groups[1].n;
            marksRight += groups[1].right;
            military += groups[2].n;
            militaryRight += groups[2].right;
        }
    }
    // The all-real row fills only provinces and letters with digits, since marks and military are
    // totalled only from other origins.
    out << "| **all real** | " << percent(realProvRight, realProv) << " (" << realProv
        << ") | - | - | " << percent(realLDRight, realLD) << " (" << realLD
        << ", letters and digits) | |\n";
    reportWrongLettersDigitsByReading(natural, out);

    // Confusions among natural reads of real characters.
    std::map<std::pair<int, int>, int> confusions;
    // Keyed by the true class, then the class it was read as.
    for (const ItemRead *r : natural)
        if (isRealOrigin(r->item->origin) && r->best != r->item->classIndex)
            ++confusions[{r->item->classIndex, r->best}];
    std::vector<std::pair<int, std::pair<int, int>>> sorted;
    for (const auto &[pair, count] : confusions)
        sorted.push_back({count, pair});
    // Most frequent first, with ties in ascending pair order so the list comes out the same on
    // every run.
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    out << "\nWorst confusions (held-out real characters, read as on a plate):\n\n"
           "| true | read as | count |\n|---|---|---|\n";
    // At most twelve confusions are listed.
    for (size_t i = 0; i < std::min<size_t>(12, sorted.size()); ++i)
        out << "| " << classText(sorted[i].second.first) << " | "
            << classText(sorted[i].second.second) << " | " << sorted[i].first << " |\n";

    // Confidence histogram of right and wrong natural reads of real characters.
    size_t rightN = 0, wrongN = 0, rightHigh = 0, wrongLow = 0;
    int rightBins[11] = {}, wrongBins[11] = {};
    for (const ItemRead *r : natural) {
        if (!isRealOrigin(r->item->origin))
            continue;
        // Bins are ten wide and bin 10 takes 100 and above. A confidence of 57 goes to bin 5 and
        // counts at or above 56.
        const int bin = std::min(10, r->confidence / 10);
        if (r->best == r->item->classIndex) {
            ++rightN;
            ++rightBins[bin];
            rightHigh += r->confidence >= 56;
        } else {
            ++wrongN;
            ++wrongBins[bin];
            wrongLow += r->confidence < 56;
        }
    }
    out << "\nConfidence of held-out real reads (the text rules accept at 56):\n\n"
           "| confidence | right | wrong |\n|---|---|---|\n";
    for (int b = 0; b < 11; ++b) {
        const QString range =
            b == 10 ? QStringLiteral("100") : QStringLiteral("%1-%2").arg(b * 10).arg(b * 10 + 9);
        out << "| " << range << " | " << rightBins[b] << " | " << wrongBins[b] << " |\n";
    }
    // wrongN − wrongLow is the number of wrong reads at or above 56.
    out << "| **at or above 56** | " << percent(rightHigh, rightN) << " % | "
        << percent(wrongN - wrongLow, wrongN) << " % |\n";

    // A province read below 45 (川 below 70) gives way to the preferred province.
    out << "\nProvinces (held-out, read with `*`): how many keep their place against a "
           "preferred province (confidence 45, 川 70):\n\n"
           "| source | right | right kept | wrong | wrong kept |\n|---|---|---|---|---|\n";
    for (const bool real : {true, false}) {
        size_t right = 0, rightKept = 0, wrong = 0, wrongKept = 0;
        for (const ItemRead *r : natural) {
            // Real origins come in the first pass and the others in the second; classes above 30
            // are not provinces.
            if (isRealOrigin(r->item->origin) != real || r->item->classIndex > 30)
                continue;
            // A read of 川 at 60 is not kept, but any other province read at 60 is.
            const bool kept = r->confidence >= (r->best == kSichuanClass ? 70 : 45);
            if (r->best == r->item->classIndex) {
                ++right;
                rightKept += kept;
            } else {
                ++wrong;
                wrongKept += kept;
            }
        }
        out << "| " << (real ? "real" : "rendered and drawn") << " | " << right << " | "
            << percent(rightKept, right) << " % | " << wrong << " | " << percent(wrongKept, wrong)
            << " % |\n";
    }

    // An empty denominator gives 0, except wrongBelowThreshold, which gives 1 when no read was
    // wrong.
    eval.figures.realLettersDigits = realLD ? double(realLDRight) / double(realLD) : 0;
    eval.figures.realProvinces = realProv ? double(realProvRight) / double(realProv) : 0;
    eval.figures.renderedMarks = marks ? double(marksRight) / double(marks) : 0;
    eval.figures.renderedMilitary = military ? double(militaryRight) / double(military) : 0;
    // Divided by every non-real military read, the same denominator as renderedMilitary.
    eval.figures.renderedMilitaryAmongThemselves =
        military ? double(militaryAmongThemselves) / double(military) : 0;
    eval.figures.rightAboveThreshold = rightN ? double(rightHigh) / double(rightN) : 0;
    eval.figures.wrongBelowThreshold = wrongN ? double(wrongLow) / double(wrongN) : 1;
    eval.figures.minDistance = minDistance;
    eval.report = report;
    return eval;
}

namespace {

// Reads the chosen items as on their plates and returns how many characters of each group
// (plate or reading) were read wrong.
std::map<int, int> wrongPerGroup(const lpr::Char_Model &model, const TrainingSet &set,
                                 const std::function<bool(const CharItem &)> &chosen,
                                 const std::function<int(const CharItem &)> &groupOf, int threads) {
    std::vector<const CharItem *> items;
    for (const CharItem &item : set.items)
        if (chosen(item))
            items.push_back(&item);
    // Flags are bytes rather than vector<bool>, whose packed bits would let writes for different
    // items touch the same word.
    std::vector<uint8_t> wrong(items.size(), 0);
    parallelForWith<ClassifyScratch>(items.size(), threads, [&](ClassifyScratch &s, size_t i) {
        // Each item is read only with the type of its plate position.
        const PositionType type = plateTypeForPosition(items[i]->position);
        s.engine.classify(items[i]->features, type.first, type.last, model, s.ranking);
        wrong[i] = s.ranking[0].classIndex != items[i]->classIndex;
    });
    std::map<int, int> perGroup;
    for (size_t i = 0; i < items.size(); ++i)
        perGroup[groupOf(*items[i])] += wrong[i];
    return perGroup;
}

std::vector<int> groupsReadWrong(const lpr::Char_Model &model, const TrainingSet &set,
                                 const std::function<bool(const CharItem &)> &chosen,
                                 const std::function<int(const CharItem &)> &groupOf, int positions,
                                 int threads) {
    std::vector<int> out;
    for (const auto &[group, count] : wrongPerGroup(model, set, chosen, groupOf, threads))
        if (count >= positions)
            out.push_back(group);
    return out;
}

} // namespace

std::vector<int> findMislabelledPlates(const lpr::Char_Model &model, const TrainingSet &set,
                                       int positions, int threads) {
    // Plate items that come from no reading and are not augmented, grouped by plate, are flagged
    // when at least positions of them are read wrong.
    return groupsReadWrong(
        model, set,
        [](const CharItem &item) { return item.plate >= 0 && item.reading < 0 && !item.augmented; },
        [](const CharItem &item) { return item.plate; }, positions, threads);
}

std::vector<int> findPlatesReadByEngineCut(const lpr::Char_Model &model, const TrainingSet &set,
                                           int positions, int threads) {
    const auto chosen = [](const CharItem &item) {
        return item.plate >= 0 && item.reading >= 0 && !item.augmented;
    };
    // Each reading belongs to one plate; a plate counts when one of its readings agrees.
    std::map<int, int> plateOfReading;
    // If a reading did name several plates, the last item's plate would stand.
    for (const CharItem &item : set.items)
        if (chosen(item))
            plateOfReading[item.reading] = item.plate;
    std::vector<int> out;
    for (const auto &[reading, count] : wrongPerGroup(
             model, set, chosen, [](const CharItem &item) { return item.reading; }, threads))
        if (count < positions)
            out.push_back(plateOfReading[reading]);
    // A plate with several agreeing readings is listed once.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<int> findMiscutReadings(const lpr::Char_Model &model, const TrainingSet &set,
                                    int positions, int threads) {
    return groupsReadWrong(
        model, set,
        [](const CharItem &item) {
            // Only train and validation items that come from a reading are read here.
            return item.reading >= 0 &&
                   (item.split == Split::Train || item.split == Split::Validation);
        },
        [](const CharItem &item) { return item.reading; }, positions, threads);
}

QString figuresToText(const AccuracyFigures &f) {
    QString text;
    QTextStream out(&text);
    // Six fixed decimals, so a value such as 0.5 is written as 0.500000.
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(6);
    out << "real_letters_digits=" << f.realLettersDigits << "\n"
        << "real_provinces=" << f.realProvinces << "\n"
        << "rendered_marks=" << f.renderedMarks << "\n"
        << "rendered_military=" << f.renderedMilitary << "\n"
        << "rendered_military_among_themselves=" << f.renderedMilitaryAmongThemselves << "\n"
        << "right_above_threshold=" << f.rightAboveThreshold << "\n"
        << "wrong_below_threshold=" << f.wrongBelowThreshold << "\n"
        << "min_distance=" << f.minDistance << "\n";
    return text;
}

bool figuresFromText(const QString &text, AccuracyFigures &f) {
    int found = 0;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The key is the text before the first '=' and the value everything after it. A line
        // without '=' gets an empty value and is skipped below.
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        bool ok = false;
        const double v = value.toDouble(&ok);
        // A line whose value is not a number is skipped. Unknown keys with numbers are parsed and
        // then ignored.
        if (!ok)
            continue;
        if (key == QLatin1String("real_letters_digits"))
            f.realLettersDigits = v, ++found;
        else if (key == QLatin1String("real_provinces"))
            f.realProvinces = v, ++found;
        else if (key == QLatin1String("rendered_marks"))
            f.renderedMarks = v, ++found;
        else if (key == QLatin1String("rendered_military"))
            f.renderedMilitary = v, ++found;
        else if (key == QLatin1String("rendered_military_among_themselves"))
            f.renderedMilitaryAmongThemselves = v, ++found;
        else if (key == QLatin1String("right_above_threshold"))
            f.rightAboveThreshold = v, ++found;
        else if (key == QLatin1String("wrong_below_threshold"))
            f.wrongBelowThreshold = v, ++found;
        else if (key == QLatin1String("min_distance"))
            f.minDistance = int64_t(v), ++found;
    }
    // Returns true only when eight recognised keys were read. A key given twice counts twice, and
    // fields that were not found keep their earlier values.
    return found == 8;
}

} // namespace kestrune::train
