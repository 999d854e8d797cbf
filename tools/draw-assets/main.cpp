// Draws every picture the screens name into a folder (assets/images in the repository).
// Usage: kestrune-draw-assets <output folder>
#include <QDir>
#include <QGuiApplication>
#include <QPainterPath>
#include <QTextStream>

#include <functional>

#include "drawing.h"

using namespace kestrune::draw;
using kestrune::themeColor;

namespace {

// One output file: the name it is saved under and a function that paints it. Painting only happens
// when main's loop calls paint.
struct Picture {
    QString fileName;
    std::function<QImage()> paint;
};

// Full-screen guide page: a gradient, a large icon in a disc, a headline and a line of text;
// the lower fifth stays calm for the page dots and the enter button.
QImage guidePage(int index, const QString &headline, const QString &line,
                 const std::function<void(QPainter &, const QRectF &)> &icon) {
    // A fixed 750 by 1334 canvas; every coordinate below is absolute for this size.
    const int w = 750, h = 1334;
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // index picks the gradient's top colour, so only 0, 1 and 2 are valid. The bottom colour is
    // always deepBlue.
    const QColor tops[] = {themeColor(), QColor(0x22, 0x9c, 0xf0), QColor(0x1b, 0x8a, 0xe4)};
    verticalGradient(p, QRectF(0, 0, w, h), tops[index], deepBlue());
    // Bokeh covers only the top 80%, down to y 1067.2, keeping the lower fifth plain. Seed 11 +
    // index gives each page its own fixed layout.
    bokeh(p, QRectF(0, 0, w, h * 0.8), 11 + index, 18, 120);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    // A faint halo of radius 230 sits behind a nearly opaque disc of radius 180, both centred at
    // (375, 470).
    p.drawEllipse(QPointF(w / 2.0, 470), 230, 230);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawEllipse(QPointF(w / 2.0, 470), 180, 180);
    // The 220-pixel icon box runs from x 265 to 485 and y 360 to 580, centred on the disc.
    icon(p, QRectF(w / 2.0 - 110, 360, 220, 220));
    // The headline band covers y 760 to 850, and the line below covers 860 to 980 with wider side
    // margins.
    centredText(p, QRectF(40, 760, w - 80, 90), headline, font(56, QFont::Bold), Qt::white);
    centredText(p, QRectF(80, 860, w - 160, 120), line, font(30), QColor(255, 255, 255, 215));
    return image;
}

// The login background: the theme gradient with the badge where the login form's anchor
// lies (60 to 190 points from the top, 120 points wide, centred).
QImage loginBackground(int w, int h) {
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, QRectF(0, 0, w, h), themeColor(), deepBlue());
    // Bokeh fills only the lower 55% of the height. For a height of 960 it starts at y 432, below
    // the badge and title.
    bokeh(p, QRectF(0, h * 0.45, w, h * 0.55), 5, 14, 110);
    // A 180-pixel badge, centred horizontally, spans y 130 to 310. The title band below starts at
    // 318.
    const QRectF badge(w / 2.0 - 90, 130, 180, 180);
    iconShield(p, badge, Qt::white, themeColor());
    centredText(p, QRectF(0, 318, w, 60), QStringLiteral("Kestrune"), font(40, QFont::Bold),
                Qt::white);
    return image;
}

QImage tile(const QColor &color, const std::function<void(QPainter &, const QRectF &)> &icon) {
    const int s = 144;
    QImage image = canvas(s, s);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // lighter(115) and darker(110) turn one colour into a slight top-to-bottom shading.
    verticalGradient(p, QRectF(0, 0, s, s), color.lighter(115), color.darker(110));
    // The icon takes the middle 56% of the 144-pixel tile: its box spans 31.68 to 112.32 on both
    // axes.
    icon(p, QRectF(s * 0.22, s * 0.22, s * 0.56, s * 0.56));
    return image;
}

QImage checkBox(bool checked) {
    const int s = 50;
    QImage image = canvas(s, s);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A 40-pixel box with a 5-pixel margin inside the 50-pixel canvas.
    const QRectF box(5, 5, 40, 40);
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, 8, 8);
        // iconCheck does not scale its stroke, so the 5 here is an absolute pixel width.
        iconCheck(p, box, themeColor(), 5);
    } else {
        p.setPen(QPen(Qt::white, 3.5));
        p.setBrush(QColor(255, 255, 255, 30));
        // Insetting by 1.5 keeps the 3.5-pixel outline, which is centred on the path, almost
        // entirely inside the 40-pixel box.
        p.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
    }
    return image;
}

QImage enterButton() {
    const int w = 472, h = 72;
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 180), 2));
    p.setBrush(Qt::white);
    // Insetting by 1 keeps the 2-pixel pen on the canvas. A radius of h / 2 - 1 = 35 equals half
    // the 70-pixel height, so both ends are full semicircles.
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), h / 2.0 - 1, h / 2.0 - 1);
    centredText(p, QRectF(0, 0, w, h), QStringLiteral("立即体验"), font(32, QFont::Bold),
                themeColor());
    return image;
}

QImage pushIcon() {
    const int s = 120;
    // The base is opaque white because this picture is saved as JPEG, which has no alpha.
    QImage image = canvas(s, s, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, QRectF(0, 0, s, s), themeColor(), QColor(0x18, 0x86, 0xe0));
    iconBell(p, QRectF(s * 0.2, s * 0.18, s * 0.6, s * 0.6), Qt::white);
    return image;
}

// A placeholder vehicle: a front view on a street-grey ground with an empty plate, so the
// plate reader finds no text in it.
QImage vehiclePlaceholder() {
    const int w = 640, h = 400;
    // This picture is also a JPEG, so it starts on opaque white.
    QImage image = canvas(w, h, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, QRectF(0, 0, w, h), QColor(0x8f, 0x96, 0x9e), QColor(0x5a, 0x5f, 0x66));
    // A darker ground strip fills the bottom 100 pixels, y 300 to 400.
    p.fillRect(QRectF(0, 300, w, 100), QColor(0x4a, 0x4e, 0x54));
    const QColor bodyColor(0xe8, 0xec, 0xf0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // The shadow ellipse is drawn first, so the body covers its upper part.
    p.drawEllipse(QRectF(120, 318, 400, 36));
    p.setBrush(bodyColor);
    QPainterPath body;
    body.moveTo(150, 320);
    body.lineTo(140, 230);
    body.lineTo(175, 200);
    body.lineTo(215, 120);
    body.lineTo(425, 120);
    body.lineTo(465, 200);
    body.lineTo(500, 230);
    body.lineTo(490, 320);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(0x3a, 0x48, 0x58));
    QPainterPath glass;
    glass.moveTo(190, 198);
    glass.lineTo(226, 136);
    glass.lineTo(414, 136);
    glass.lineTo(450, 198);
    glass.closeSubpath();
    p.drawPath(glass);
    p.setBrush(QColor(0xff, 0xf3, 0xc4));
    // Two headlights come first, then the grille between them, then the two wheels at the bottom
    // corners of the body.
    p.drawRoundedRect(QRectF(160, 220, 70, 28), 10, 10);
    p.drawRoundedRect(QRectF(410, 220, 70, 28), 10, 10);
    p.setBrush(QColor(0x50, 0x58, 0x62));
    p.drawRoundedRect(QRectF(250, 224, 140, 24), 6, 6);
    p.setBrush(QColor(0x2e, 0x33, 0x38));
    p.drawRoundedRect(QRectF(158, 310, 52, 34), 8, 8);
    p.drawRoundedRect(QRectF(430, 310, 52, 34), 8, 8);
    // The plate holder, left blank.
    p.setBrush(QColor(0xf4, 0xf6, 0xf8));
    p.setPen(QPen(QColor(0x9a, 0xa3, 0xad), 2));
    p.drawRoundedRect(QRectF(270, 266, 100, 32), 4, 4);
    // The caption band sits at the top, y 20 to 80, above the car.
    centredText(p, QRectF(0, 20, w, 60), QStringLiteral("点击拍照"), font(30, QFont::Bold),
                QColor(255, 255, 255, 230));
    return image;
}

QImage navIcon(const std::function<void(QPainter &, const QRectF &)> &icon) {
    // A 44-pixel canvas with a 4-pixel margin around a 36-pixel icon box.
    QImage image = canvas(44, 44);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    icon(p, QRectF(4, 4, 36, 36));
    return image;
}

QImage choiceBackground() {
    const int w = 40, h = 60;
    QImage image = canvas(w, h);
    QPainter p(&image);
    verticalGradient(p, QRectF(0, 0, w, h), QColor(0xff, 0xff, 0xff), QColor(0xf1, 0xf4, 0xf7));
    return image;
}

QImage avatarPlaceholder() {
    const int s = 120;
    QImage image = canvas(s, s, QColor(0xe6, 0xea, 0xee));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is 91.2 wide and 103.2 tall, but iconPerson scales only by width. Its body therefore
    // ends at 16.8 + 0.90 × 91.2 = 98.9.
    iconPerson(p, QRectF(s * 0.12, s * 0.14, s * 0.76, s * 0.86), QColor(0xb4, 0xbc, 0xc6));
    return image;
}

QImage radio(bool selected) {
    const int s = 36;
    QImage image = canvas(s, s);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor());
        // A 28-pixel disc with a 12-pixel white centre leaves an 8-pixel coloured ring.
        p.drawEllipse(QRectF(4, 4, 28, 28));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(12, 12, 12, 12));
    } else {
        p.setPen(QPen(QColor(0xa0, 0xa8, 0xb0), 2.5));
        p.setBrush(Qt::white);
        // The unselected state is a 26-pixel outlined circle on white.
        p.drawEllipse(QRectF(5, 5, 26, 26));
    }
    return image;
}

// Plate keyboard key tops: hide the keyboard, delete one character. The keys are black, so
// the pictures are white (a dark picture on them would be all but invisible).
QColor keyTopInk() {
    return Qt::white;
}

QImage keyboardHide() {
    QImage image = canvas(60, 60);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(keyTopInk(), 2.5));
    p.setBrush(Qt::NoBrush);
    // The keyboard outline is 44 by 26 at (8, 12).
    p.drawRoundedRect(QRectF(8, 12, 44, 26), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(keyTopInk());
    // Two rows of five keys spaced 7.6 apart; the last key ends at x 47.9, inside the outline's
    // right edge at 52.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col)
            p.drawRect(QRectF(13 + col * 7.6, 17 + row * 7, 4.5, 4));
    // The space bar is drawn, followed by a downward triangle below the outline.
    p.drawRect(QRectF(20, 31, 20, 3.5));
    QPainterPath arrow;
    arrow.moveTo(22, 44);
    arrow.lineTo(38, 44);
    arrow.lineTo(30, 52);
    arrow.closeSubpath();
    p.drawPath(arrow);
    return image;
}

QImage deleteKey() {
    QImage image = canvas(60, 60);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A pentagon pointing left forms the key outline.
    shape.moveTo(8, 30);
    shape.lineTo(20, 16);
    shape.lineTo(52, 16);
    shape.lineTo(52, 44);
    shape.lineTo(20, 44);
    shape.closeSubpath();
    p.setPen(QPen(keyTopInk(), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    // The cross is centred at (35, 30), inside the body of the key shape.
    p.drawLine(QPointF(28, 23), QPointF(42, 37));
    p.drawLine(QPointF(42, 23), QPointF(28, 37));
    return image;
}

// The list is built anew on each call. blue is captured by value for one tile, while the other
// entries call themeColor when they are painted. The file extension alone later decides between
// JPEG and PNG.
QList<Picture> pictures() {
    const QColor blue = themeColor();
    return {
        {QStringLiteral("guide_01@2x.png"),
         [] {
             return guidePage(0, QStringLiteral("拍照识别车牌"),
                              QStringLiteral("现场拍下车辆，手机当场读出车牌号码"),
                              [](QPainter &p, const QRectF &b) { iconCamera(p, b, themeColor()); });
         }},
        {QStringLiteral("guide_02@2x.png"),
         [] {
             return guidePage(1, QStringLiteral("位置与地址"),
                              QStringLiteral("自动获取所在位置和街道地址"),
                              [](QPainter &p, const QRectF &b) { iconPin(p, b, themeColor()); });
         }},
        {QStringLiteral("guide_03@2x.png"),
         [] {
             return guidePage(2, QStringLiteral("上传或缓存"),
                              QStringLiteral("立即上传，或先缓存稍后一键上传"),
                              [](QPainter &p, const QRectF &b) { iconUpload(p, b, themeColor()); });
         }},
        {QStringLiteral("立即体验@2x.png"), enterButton},
        {QStringLiteral("iPhone4_start@2x.png"), [] { return loginBackground(640, 960); }},
        {QStringLiteral("登陆界面_02@2x.png"), [] { return loginBackground(750, 1334); }},
        {QStringLiteral("登陆界面_04@2x.png"), [] { return checkBox(false); }},
        {QStringLiteral("登陆界面_06@2x.png"), [] { return checkBox(true); }},
        {QStringLiteral("pushIcon@2x.jpg"), pushIcon},
        {QStringLiteral("车辆采集_normal@2x.png"),
         [blue] {
             return tile(blue, [](QPainter &p, const QRectF &b) {
                 iconCar(p, b, Qt::white, themeColor());
             });
         }},
        {QStringLiteral("工作签到_normal@2x.png"),
         [] {
             return tile(QColor(0x39, 0xba, 0x20),
                         [](QPainter &p, const QRectF &b) { iconList(p, b, Qt::white); });
         }},
        {QStringLiteral("待办指令_normal@2x.png"),
         [] {
             return tile(QColor(0xff, 0x9a, 0x1f),
                         [](QPainter &p, const QRectF &b) { iconBubble(p, b, Qt::white); });
         }},
        {QStringLiteral("定制采集_normal@2x.png"),
         [] {
             return tile(QColor(0x8a, 0x63, 0xe8),
                         [](QPainter &p, const QRectF &b) { iconPerson(p, b, Qt::white); });
         }},
        {QStringLiteral("cheliang.jpg"), vehiclePlaceholder},
        {QStringLiteral("tablist@2x.png"),
         [] { return navIcon([](QPainter &p, const QRectF &b) { iconList(p, b, Qt::white); }); }},
        {QStringLiteral("button_bg@2x.png"), choiceBackground},
        {QStringLiteral("user_default@2x.png"), avatarPlaceholder},
        {QStringLiteral("couponBt@2x.png"), [] { return radio(false); }},
        {QStringLiteral("couponSelectedBt@2x.png"), [] { return radio(true); }},
        {QStringLiteral("keyboard@2x.png"), keyboardHide},
        {QStringLiteral("delete@2x.png"), deleteKey},
    };
}

} // namespace

int main(int argc, char **argv) {
    // The offscreen platform is used unless the caller chose another, so the tool runs without a
    // display. It must be set before QGuiApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    // The exit code is 2 for wrong usage, 1 for any file failure and 0 when every picture was
    // written.
    if (argc != 2) {
        err << "usage: kestrune-draw-assets <output folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder already exists, and it creates missing parent folders.
    if (!QDir().mkpath(out.path())) {
        err << "cannot create " << out.path() << "\n";
        return 1;
    }
    int failures = 0;
    // A failed write is reported and counted, but the remaining pictures are still written.
    for (const Picture &picture : pictures()) {
        const QImage image = picture.paint();
        const bool jpeg = picture.fileName.endsWith(QLatin1String(".jpg"));
        // JPEG has no alpha, so the image is converted to RGB32 first. Both JPEG pictures are
        // painted on opaque white.
        const QImage toSave = jpeg ? image.convertToFormat(QImage::Format_RGB32) : image;
        // A null format lets QImage choose the format from the file suffix. The quality is 90 for
        // JPEG and -1, the default, for other formats.
        if (!toSave.save(out.filePath(picture.fileName), nullptr, jpeg ? 90 : -1)) {
            err << "cannot write " << picture.fileName << "\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
