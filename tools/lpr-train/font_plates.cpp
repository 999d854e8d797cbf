#include "tools/lpr-train/font_plates.h"

#include "tools/lpr-train/char_classes.h"

#include <QFileInfo>
#include <QPainter>

#include <array>

namespace kestrune::train {

namespace {

enum class Shape { OneRow, TwoRow, Green };

struct Board {
    const char *file;
    Shape shape;
    QRgb ink;
};

// Boards in plate-font/boards, each with the colour of its characters.
constexpr QRgb kWhiteInk = 0xFFF2F2F2;
constexpr QRgb kBlackInk = 0xFF161616;
constexpr QRgb kRedInk = 0xFFC8201E;
const std::array<Board, 7> kBoards = {{{"blue_140.PNG", Shape::OneRow, kWhiteInk},
                                       {"yellow_140.PNG", Shape::OneRow, kBlackInk},
                                       {"white_140.PNG", Shape::OneRow, kBlackInk},
                                       {"black_140.PNG", Shape::OneRow, kWhiteInk},
                                       {"yellow_220.PNG", Shape::TwoRow, kBlackInk},
                                       {"white_220.PNG", Shape::TwoRow, kBlackInk},
                                       {"green_car_140.PNG", Shape::Green, kBlackInk}}};
enum BoardIndex { kBlue, kYellow, kWhite, kBlack, kYellowTwoRow, kWhiteTwoRow, kGreen };
// How often each board is drawn (out of the sum): mostly blue, as on the street.
constexpr std::array<int, 7> kBoardWeights = {36, 16, 9, 8, 13, 6, 12};
constexpr const char *kGreenTruckBoard = "green_truck_140.PNG";

// The standard's geometry in mm: board size, then each character cell.
constexpr double kOneRowW = 440, kGreenW = 480, kOneRowH = 140, kTwoRowH = 220;
// One row: 45 x 90 cells, 12 mm gaps, 34 mm round the separator after the second.
constexpr std::array<double, 7> kOneRowLeft = {0, 57, 136, 193, 250, 307, 364};
constexpr double kOneRowMargin = 15.5, kOneRowTop = 25, kOneRowCellW = 45, kOneRowCellH = 90;
// Two rows: 80 x 60 upper cells over five 65 x 110 lower cells 15 mm apart.
constexpr double kUpperTop = 25, kUpperW = 80, kUpperH = 60;
constexpr std::array<double, 2> kUpperLeft = {110, 250};
constexpr double kLowerMargin = 27.5, kLowerTop = 95, kLowerW = 65, kLowerH = 110, kLowerPitch = 80;
// Green: eight 43 x 90 cells 9 mm apart, the emblem between the second and the third.
constexpr std::array<double, 8> kGreenLeft = {0, 52, 147, 199, 251, 303, 355, 407};
constexpr double kGreenCellW = 43;

// File name of a glyph: two-row plates draw letters in their own shapes.
QString glyphName(int series, const QString &character, bool letter) {
    switch (series) {
    case 0:
        return QStringLiteral("140_") + character;
    case 1:
        return (letter ? QStringLiteral("220_up_") : QStringLiteral("220_")) + character;
    case 2:
        return (letter ? QStringLiteral("220_down_") : QStringLiteral("220_")) + character;
    default:
        return QStringLiteral("green_") + character;
    }
}

// Stroke image of a glyph file, as 255 on 0. The files are black strokes on white, cut
// tight round the glyph: neither the border (the strokes of E, H, L, 闽 run along it) nor
// the mean (heavy glyphs are more ink than paper) tells the paper from the ink.
QImage loadInk(const QString &path) {
    QImage grey = QImage(path).convertToFormat(QImage::Format_Grayscale8);
    grey.invertPixels();
    return grey;
}

int randomOf(std::mt19937 &rng, int n) {
    return int(std::uniform_int_distribution<int>(0, n - 1)(rng));
}

int randomLetter(std::mt19937 &rng) {
    return kFirstLetterClass + randomOf(rng, kFirstDigitClass - kFirstLetterClass);
}

// A letter or digit, digits more often, as plate serials are.
int randomSerial(std::mt19937 &rng) {
    return randomOf(rng, 10) < 7 ? kFirstDigitClass + randomOf(rng, 10) : randomLetter(rng);
}

} // namespace

PlateFont::PlateFont(const QString &dataDir) {
    const QString glyphDir = dataDir + QStringLiteral("/plate-font/glyphs/");
    const QString boardDir = dataDir + QStringLiteral("/plate-font/boards/");
    for (int series = 0; series < SeriesCount; ++series) {
        m_glyphs[series].resize(kClassCount);
        for (int c = 0; c < kClassCount; ++c) {
            const bool letter = c >= kFirstLetterClass && c < kFirstDigitClass;
            const QString path =
                glyphDir + glyphName(series, classText(c), letter) + QStringLiteral(".jpg");
            if (QFileInfo::exists(path))
                m_glyphs[series][size_t(c)] = loadInk(path);
        }
    }
    for (const Board &board : kBoards)
        m_boards.push_back(
            QImage(boardDir + QLatin1String(board.file)).convertToFormat(QImage::Format_RGB888));
    m_boards.push_back(
        QImage(boardDir + QLatin1String(kGreenTruckBoard)).convertToFormat(QImage::Format_RGB888));
    for (size_t b = 0; b < m_boards.size(); ++b)
        if (m_boards[b].isNull() && m_problem.isEmpty())
            m_problem = QStringLiteral("no board %1")
                            .arg(b < kBoards.size() ? QLatin1String(kBoards[b].file)
                                                    : QLatin1String(kGreenTruckBoard));
    // Every province and every letter and digit in each series (two-row upper rows only
    // hold provinces and letters, lower rows only letters and digits).
    for (int c = 0; c < kClassCount && m_problem.isEmpty(); ++c) {
        const bool province = c <= 30, latin = c >= kFirstLetterClass;
        const bool letter = latin && c < kFirstDigitClass;
        const bool need[SeriesCount] = {province || latin, province || letter, latin,
                                        province || latin};
        for (int series = 0; series < SeriesCount; ++series)
            if (need[series] && glyph(Series(series), c) == nullptr)
                m_problem =
                    QStringLiteral("no glyph %1 of series %2").arg(classText(c)).arg(series);
    }
    for (int mark : {31, 32, 43})
        if (m_problem.isEmpty() && glyph(OneRow, mark) == nullptr)
            m_problem = QStringLiteral("no glyph %1").arg(classText(mark));
    if (m_problem.isEmpty() && glyph(TwoRowLower, 50) == nullptr)
        m_problem = QStringLiteral("no two-row glyph 挂");
    m_ok = m_problem.isEmpty();
}

const QImage *PlateFont::glyph(Series series, int classIndex) const {
    const QImage &image = m_glyphs[series][size_t(classIndex)];
    return image.isNull() ? nullptr : &image;
}

FontPlate PlateFont::draw(std::mt19937 &rng) const {
    int pick = randomOf(rng, [] {
        int sum = 0;
        for (int w : kBoardWeights)
            sum += w;
        return sum;
    }());
    size_t boardIndex = 0;
    while (pick >= kBoardWeights[boardIndex])
        pick -= kBoardWeights[boardIndex++];
    const Board &board = kBoards[boardIndex];
    const QImage *boardImage = &m_boards[boardIndex];
    if (board.shape == Shape::Green && randomOf(rng, 2) == 1)
        boardImage = &m_boards.back();

    FontPlate plate;
    std::vector<Series> series;
    std::vector<QRgb> inks;
    const int province = randomOf(rng, 31);
    // A board picture stands for the whole plate, but not always at one scale across and
    // down (the two-row boards are 1524 x 707 pixels for 440 x 220 mm).
    const double mmX = boardImage->width() / (board.shape == Shape::Green ? kGreenW : kOneRowW);
    const double mmY = boardImage->height() / (board.shape == Shape::TwoRow ? kTwoRowH : kOneRowH);
    auto cell = [&](double x, double y, double w, double h) {
        plate.cells.push_back(QRectF(x * mmX, y * mmY, w * mmX, h * mmY));
    };
    plate.classes = {province, randomLetter(rng)};
    plate.twoRow = board.shape == Shape::TwoRow;
    switch (board.shape) {
    case Shape::OneRow:
        for (int k = 0; k < 5; ++k)
            plate.classes.push_back(randomSerial(rng));
        // The marks these boards carry stand last: 学 on yellow learner plates, 警 (red) on
        // white police plates, 港 on black 粤Z plates.
        if (boardIndex == kYellow && randomOf(rng, 4) == 0)
            plate.classes[6] = 32;
        if (boardIndex == kWhite && randomOf(rng, 3) > 0)
            plate.classes[6] = 43;
        if (boardIndex == kBlack && randomOf(rng, 5) < 2) {
            plate.classes[0] = classOfText(QStringLiteral("粤"));
            plate.classes[1] = classOfText(QStringLiteral("Z"));
            plate.classes[6] = 31;
        }
        for (size_t k = 0; k < 7; ++k) {
            series.push_back(OneRow);
            inks.push_back(plate.classes[k] == 43 ? kRedInk : board.ink);
            cell(kOneRowMargin + kOneRowLeft[k], kOneRowTop, kOneRowCellW, kOneRowCellH);
        }
        break;
    case Shape::TwoRow:
        for (int k = 0; k < 5; ++k)
            plate.classes.push_back(randomSerial(rng));
        if (boardIndex == kYellowTwoRow && randomOf(rng, 3) == 0)
            plate.classes[6] = 50; // trailer plates end in 挂
        for (size_t k = 0; k < 2; ++k) {
            series.push_back(TwoRowUpper);
            inks.push_back(board.ink);
            cell(kUpperLeft[k], kUpperTop, kUpperW, kUpperH);
        }
        for (size_t k = 0; k < 5; ++k) {
            series.push_back(TwoRowLower);
            inks.push_back(board.ink);
            cell(kLowerMargin + kLowerPitch * double(k), kLowerTop, kLowerW, kLowerH);
        }
        break;
    case Shape::Green:
        for (int k = 0; k < 6; ++k)
            plate.classes.push_back(randomSerial(rng));
        for (size_t k = 0; k < 8; ++k) {
            series.push_back(Green);
            inks.push_back(board.ink);
            cell(kOneRowMargin + kGreenLeft[k], kOneRowTop, kGreenCellW, kOneRowCellH);
        }
        break;
    }

    plate.image = boardImage->copy();
    QPainter painter(&plate.image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (size_t k = 0; k < plate.classes.size(); ++k) {
        const QImage *ink = glyph(series[k], plate.classes[k]);
        if (ink == nullptr)
            ink = glyph(OneRow, plate.classes[k]);
        const QRect target = plate.cells[k].toAlignedRect();
        const QImage alpha =
            ink->scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage stroke(target.size(), QImage::Format_ARGB32);
        for (int y = 0; y < stroke.height(); ++y) {
            const uchar *a = alpha.constScanLine(y);
            QRgb *out = reinterpret_cast<QRgb *>(stroke.scanLine(y));
            for (int x = 0; x < stroke.width(); ++x)
                out[x] = qRgba(qRed(inks[k]), qGreen(inks[k]), qBlue(inks[k]), a[x]);
        }
        painter.drawImage(target.topLeft(), stroke);
    }
    return plate;
}

} // namespace kestrune::train
