/*
 * Loads labelled plate pictures, both whole plate crops and regions around labelled plates in
 * street photos, each tagged with its origin, key and split, and turns one into a recognition
 * candidate. loadPlatePictures runs the crop loader over three crop folders and the scene loader
 * over one photo folder. plateCandidate either cuts the plate with a small margin or, given a
 * generator, redraws it at a random size and pose on a mean-colour background. It then passes the
 * result through the dirt, lighting, blur, noise and JPEG helpers, drawing all randomness from
 * that one generator in a fixed order.
 */
#include "tools/lpr-train/plate_pictures.h"

#include "tools/lpr-train/char_classes.h"
#include "tools/plate-labels/plate_labels.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace kestrune::train {

namespace {

// Room kept around a photo's plate box, in plate widths and heights, for rough margins
// and rotation.
constexpr double kSceneRoomX = 0.4;
constexpr double kSceneRoomY = 1.0;
// Plate widths of varied candidates: the phone's smallest plate up to a little above the
// full-size search's largest, so both the full-size and the half-size reading occur.
constexpr double kMinVariedWidth = 70;
constexpr double kMaxVariedWidth = 230;

// Accepts exactly seven characters, each with a known class. On failure classes may hold a partial
// list, which both callers discard along with the picture.
bool plateClasses(const QString &text, std::vector<int> &classes) {
    if (text.size() != 7)
        return false;
    classes.clear();
    for (const QChar c : text) {
        classes.push_back(classOfText(QString(c)));
        if (classes.back() < 0)
            return false;
    }
    return true;
}

void loadCropSet(const QString &dataDir, const QString &set, Origin origin, bool heldOutOnly,
                 std::vector<PlatePicture> &out) {
    const QString dir = dataDir + QStringLiteral("/plates/") + set;
    for (const CropLabel &label : readCropLabels(dir)) {
        PlatePicture picture;
        if (!plateClasses(label.plate, picture.classes))
            continue;
        picture.key = QStringLiteral("plates/%1/%2").arg(set, label.file);
        // The split is known before the image is read, so a held-out-only load never reads the
        // other pictures.
        picture.split = splitOf(picture.key);
        if (heldOutOnly && picture.split != Split::HeldOut)
            continue;
        picture.image = QImage(dir + QLatin1Char('/') + label.file);
        if (picture.image.isNull())
            continue;
        picture.image = picture.image.convertToFormat(QImage::Format_RGB888);
        picture.origin = origin;
        picture.plate = QRectF(0, 0, picture.image.width(), picture.image.height());
        out.push_back(std::move(picture));
    }
}

void loadSceneSet(const QString &dataDir, const QString &set, Origin origin, bool heldOutOnly,
                  std::vector<PlatePicture> &out) {
    const QString dir = dataDir + QStringLiteral("/scenes/") + set;
    QString lastFile;
    QImage photo;
    for (const labels::Labelled_Plate &label :
         labels::ReadLabels(dir + QStringLiteral("/labels.tsv"))) {
        PlatePicture picture;
        if (label.box.isNull() || !plateClasses(label.plate, picture.classes))
            continue;
        // The photo is the hold-out group: every plate of one photo falls in one part.
        picture.key = QStringLiteral("scenes/%1/%2").arg(set, label.file);
        picture.split = splitOf(picture.key);
        if (heldOutOnly && picture.split != Split::HeldOut)
            continue;
        // The photo is reread only when the file differs from the previous label's, so consecutive
        // labels of one photo share one load.
        if (label.file != lastFile) {
            photo = QImage(dir + QLatin1Char('/') + label.file);
            lastFile = label.file;
        }
        if (photo.isNull())
            continue;
        const QRect box = label.box;
        // Room is added on each side: a 100 by 30 plate box gets 40 pixels left and right and 30
        // above and below, clipped to the photo.
        const QRect room =
            box.adjusted(-int(box.width() * kSceneRoomX), -int(box.height() * kSceneRoomY),
                         int(box.width() * kSceneRoomX), int(box.height() * kSceneRoomY))
                .intersected(photo.rect());
        if (room.width() < 8 || room.height() < 8)
            continue;
        picture.image = photo.copy(room).convertToFormat(QImage::Format_RGB888);
        picture.origin = origin;
        // The plate box in the cut region's own pixel coordinates.
        picture.plate = QRectF(box.translated(-room.topLeft()));
        out.push_back(std::move(picture));
    }
}

// Expects three bytes per pixel, as RGB888 gives. An empty image averages over 1 pixel and returns
// black.
QRgb meanColour(const QImage &image) {
    qint64 sum[3] = {};
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            for (int k = 0; k < 3; ++k)
                sum[k] += line[3 * x + k];
    }
    const qint64 n = std::max<qint64>(1, qint64(image.width()) * image.height());
    return qRgb(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n));
}

// Light that falls off across the plate, a little noise, and a blur of each channel.
void varyLightAndFocus(QImage &image, std::mt19937 &rng) {
    // Draws slopes of up to ±0.45 across and ±0.3 down, a gain of 0.65 to 1.25, an offset of ±25
    // and a noise deviation of up to 7. A blur of up to 1.2 is drawn in 60 % of cases. At x = 0
    // with gainX = 0.4, the factor is gain times 0.8.
    std::uniform_real_distribution<float> unit(0, 1);
    const float gainX = (unit(rng) - 0.5f) * 0.9f;
    const float gainY = (unit(rng) - 0.5f) * 0.6f;
    const float gain = 0.65f + 0.6f * unit(rng);
    const float offset = (unit(rng) - 0.5f) * 50;
    std::normal_distribution<float> noise(0, unit(rng) * 7);
    const float sigma = unit(rng) < 0.6f ? unit(rng) * 1.2f : 0.0f;
    const int w = image.width(), h = image.height();
    // All channels share gain, offset and blur; noise is drawn separately for each pixel and
    // channel.
    for (int k = 0; k < 3; ++k) {
        FloatImage channel(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                channel.at(x, y) = image.constScanLine(y)[3 * x + k];
        gaussianBlur(channel, sigma);
        for (int y = 0; y < h; ++y) {
            uchar *line = image.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const float g = gain * (1 + gainX * (float(x) / float(w) - 0.5f) +
                                        gainY * (float(y) / float(h) - 0.5f));
                const float v = channel.at(x, y) * g + offset + noise(rng);
                line[3 * x + k] = uchar(std::clamp(std::lround(v), 0l, 255l));
            }
        }
    }
}

void addDirt(QImage &image, const QRectF &plate, std::mt19937 &rng) {
    std::uniform_real_distribution<float> unit(0, 1);
    // Draws zero to three translucent brownish ellipses, each centred inside the plate box. Each
    // has a vertical radius of 5 % to 20 % of the plate's height and a horizontal radius of half
    // to one and a half times that.
    const int spots = int(unit(rng) * 4);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < spots; ++i) {
        const int level = int(20 + unit(rng) * 120);
        painter.setBrush(QColor(level + 20, level + 10, level, int(30 + unit(rng) * 90)));
        const double r = plate.height() * (0.05 + 0.15 * unit(rng));
        painter.drawEllipse(QPointF(plate.left() + unit(rng) * plate.width(),
                                    plate.top() + unit(rng) * plate.height()),
                            r * (0.5 + unit(rng)), r);
    }
}

// Encodes and decodes in memory; if decoding fails, the input comes back unchanged.
QImage jpegRoundTrip(const QImage &image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    QImage out;
    out.loadFromData(bytes, "JPG");
    return out.isNull() ? image : out.convertToFormat(QImage::Format_RGB888);
}

} // namespace

// The order of the four loads fixes each picture's index in the returned vector.
std::vector<PlatePicture> loadPlatePictures(const QString &dataDir, bool heldOutOnly) {
    std::vector<PlatePicture> out;
    loadCropSet(dataDir, QStringLiteral("ccpd-crops"), Origin::CcpdCropCut, heldOutOnly, out);
    loadCropSet(dataDir, QStringLiteral("easypr-crops"), Origin::EasyprCropCut, heldOutOnly, out);
    loadCropSet(dataDir, QStringLiteral("lprnet-crops"), Origin::LprnetCropCut, heldOutOnly, out);
    loadSceneSet(dataDir, QStringLiteral("ccpd"), Origin::CcpdSceneCut, heldOutOnly, out);
    return out;
}

QImage plateCandidate(const PlatePicture &picture, std::mt19937 *rng, QTransform *placement) {
    const QRectF plate = picture.plate;
    if (rng == nullptr) {
        // A small margin, as the locator leaves around the characters' edges.
        const QRectF room = plate.adjusted(-0.03 * plate.width(), -0.08 * plate.height(),
                                           0.03 * plate.width(), 0.08 * plate.height());
        // For a 100 by 30 plate the margin is 3 pixels at each side and 2.4 above and below. The
        // cut is clipped to the image, and the placement is a plain shift.
        const QRect cut = room.toAlignedRect().intersected(picture.image.rect());
        if (placement != nullptr)
            *placement = QTransform::fromTranslate(-cut.left(), -cut.top());
        return picture.image.copy(cut);
    }
    std::uniform_real_distribution<double> unit(0, 1);
    auto between = [&](double a, double b) { return a + (b - a) * unit(*rng); };
    // Widths are log-uniform between 70 and 230: a draw of 0.5 gives 70 times the square root of
    // 230/70, about 127 pixels.
    const double width = kMinVariedWidth * std::pow(kMaxVariedWidth / kMinVariedWidth, unit(*rng));
    const double scale = width / plate.width();
    const double squeeze = between(0.85, 1.15); // vertical against horizontal scale
    // Negative margins cut into the plate. Otherwise up to 10 % of the width is added at each side
    // and up to 30 % of the height above and below.
    const double left = between(-0.02, 0.10) * width, right = between(-0.02, 0.10) * width;
    const double plateHeight = plate.height() * scale * squeeze;
    const double top = between(-0.05, 0.30) * plateHeight;
    const double bottom = between(-0.05, 0.30) * plateHeight;
    const int outW = std::max(8, int(std::lround(width + left + right)));
    const int outH = std::max(8, int(std::lround(plateHeight + top + bottom)));

    QImage out(outW, outH, QImage::Format_RGB888);
    // Areas the moved picture does not reach take the picture's mean colour.
    out.fill(meanColour(picture.image));
    // QTransform applies the last call first. A picture point is moved so the plate's centre is
    // the origin, then scaled, sheared, rotated by up to 4 degrees and moved to the centre of the
    // placed plate.
    QTransform t;
    t.translate(left + width / 2, top + plateHeight / 2);
    t.rotate(between(-4, 4));
    t.shear(between(-0.12, 0.12), between(-0.04, 0.04));
    t.scale(scale, scale * squeeze);
    t.translate(-plate.center().x(), -plate.center().y());
    if (placement != nullptr)
        *placement = t;
    {
        // The painter is scoped so that it ends before addDirt opens its own painter and the
        // helpers write pixels.
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(t);
        painter.drawImage(QPointF(0, 0), picture.image);
    }
    const QRectF placed(left, top, width, plateHeight);
    // Dirt is added to 40 % of candidates and a JPEG pass at quality 20 to 80 to 70 %; lighting
    // and noise are applied to every candidate.
    if (unit(*rng) < 0.4)
        addDirt(out, placed, *rng);
    varyLightAndFocus(out, *rng);
    if (unit(*rng) < 0.7)
        out = jpegRoundTrip(out, int(between(20, 80)));
    return out;
}

} // namespace kestrune::train
