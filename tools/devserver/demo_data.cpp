/*
 * Builds the fixed demo content the local server serves: an account with its profile record, a
 * department tree as nested JSON maps, an advert list with a small page per advert, and the advert
 * and avatar PNG images drawn with QPainter. The kAdverts table is shared by demoAdverts,
 * writeDemoImages and advertPage, so list entries, image file names and the image links inside
 * each page stay in step. The image files exist on disk only once writeDemoImages has run for a
 * folder. No other call depends on order.
 */
#include "tools/devserver/demo_data.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace kestrune::devserver {
namespace {

// Every department node, at any level, has this three-key shape; the caller builds fullId by
// joining the ancestors' ids with dots.
QJsonObject item(const QString &id, const QString &name, const QString &fullId) {
    return {{"id", id}, {"name", name}, {"fullid", fullId}};
}

// Colours and texts for one advert image and page. The strings are UTF-8 literals and are
// converted with fromUtf8 wherever they become QStrings.
struct AdvertLook {
    const char *file;
    const char *title;
    const char *subtitle;
    QColor from;
    QColor to;
};

// The order sets each advert's number: entry i is advert i+1 in demoAdverts and advertPage. The
// loops and the range check there assume exactly three entries.
const AdvertLook kAdverts[] = {
    {"advert1.png", "平安社区 共建共享", "车辆采集 人人参与", QColor("#2aacff"), QColor("#0b5fa5")},
    {"advert2.png", "文明停车 从我做起", "规范停放 畅通道路", QColor("#ff9f2a"), QColor("#c0511b")},
    {"advert3.png", "智慧警务 便民服务", "随手拍照 一键上传", QColor("#35c27a"), QColor("#167a48")},
};

// Paints a 640x340 gradient running diagonally from `from` at the top-left to `to` at the
// bottom-right. It adds two faint circles partly off the edges, then white title and subtitle
// lines left-aligned at x=40.
void drawAdvert(const AdvertLook &look, const QString &path) {
    QImage image(640, 340, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 640, 340);
    gradient.setColorAt(0, look.from);
    gradient.setColorAt(1, look.to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    // Alpha 40 of 255 makes the circles a faint highlight over the gradient. The radius-140 circle
    // centred at (560, 60) runs off the top and right edges.
    painter.setBrush(QColor(255, 255, 255, 40));
    painter.drawEllipse(QPointF(560, 60), 140, 140);
    painter.drawEllipse(QPointF(60, 320), 100, 100);
    painter.setPen(Qt::white);
    // The subtitle below copies this font and changes only size and weight, so both lines use the
    // same family.
    QFont title(QStringLiteral("Noto Sans CJK SC"));
    title.setPixelSize(48);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(40, 90, 560, 80), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(look.title));
    QFont subtitle = title;
    subtitle.setPixelSize(30);
    subtitle.setBold(false);
    painter.setFont(subtitle);
    painter.drawText(QRect(40, 180, 560, 60), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(look.subtitle));
    painter.end();
    // The save result is not checked; if the write fails the file stays missing, and a later
    // writeDemoImages call draws it again.
    image.save(path, "PNG");
}

// Draws a 160x160 avatar on a transparent background: a coloured disc, a white circle for the head
// and a white half-disc for the shoulders. drawPie takes angles in sixteenths of a degree, so 0 to
// 180*16 sweeps the upper half.
void drawAvatar(const QString &path) {
    QImage image(160, 160, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor("#2aacff"));
    painter.drawEllipse(QRectF(0, 0, 160, 160));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(50, 28, 60, 60));
    painter.drawPie(QRectF(25, 96, 110, 110), 0, 180 * 16);
    painter.end();
    image.save(path, "PNG");
}

} // namespace

// ID matches userId (17), and the user name is repeated as TEL_NUMBER. IMAGEURL names the avatar
// file that writeDemoImages draws.
DemoAccount demoAccount() {
    DemoAccount account;
    account.userId = 17;
    account.userName = QStringLiteral("13800138000");
    account.password = QStringLiteral("kestrune");
    account.profile = QJsonObject{
        {"ID", 17},
        {"USERNAME", account.userName},
        {"TEL_NUMBER", account.userName},
        {"SHOWNAME", QStringLiteral("王警官")},
        {"SEX", QStringLiteral("男")},
        {"CARD_ID", QStringLiteral("110101198001010011")},
        {"BANK_NAME", QStringLiteral("示范银行")},
        // A long card number sent as a JSON number, as some servers do: every digit counts.
        {"BANKCARD_NO", qint64(6222020200112233445)},
        {"TUIJIANREN", QString()},
        {"USERTYPE", QStringLiteral("9")},
        {"USERTYPENAME", QStringLiteral("民警")},
        {"FJ", QStringLiteral("1001")},
        {"FJNAME", QStringLiteral("城东分局")},
        {"PCS", QStringLiteral("100101")},
        {"PCSNAME", QStringLiteral("东门派出所")},
        {"JQ", QStringLiteral("10010101")},
        {"JQNAME", QStringLiteral("东门第一警区")},
        {"ZRQ", QStringLiteral("1001010101")},
        {"ZRQNAME", QStringLiteral("人民路责任区")},
        {"DEPTNAME", QStringLiteral("东门派出所")},
        {"DEPTFULLID", QStringLiteral("10.1001.100101")},
        {"IMAGEURL", QStringLiteral("avatar17.png")},
        {"STATUS", QStringLiteral("1")},
        {"CREATED_TIME", QStringLiteral("2026-01-01 08:00:00")},
    };
    return account;
}

QJsonObject demoDeptDocument() {
    // Four sub-bureaux, each with three units, each with two police areas and a management
    // station, each with three responsible areas; ids extend the parent's id by two digits.
    struct Bureau {
        const char *name;
        const char *units[3];
    };
    const Bureau bureaux[] = {
        {"城东分局", {"东门", "南湖", "朝阳"}},
        {"城西分局", {"西山", "白塔", "河西"}},
        {"城南分局", {"南站", "花园", "新港"}},
        {"城北分局", {"北关", "龙泉", "青松"}},
    };
    const char *const stations[] = {"第一警区", "第二警区", "综管站"};
    const char *const streets[] = {"人民路", "解放路", "中山路", "建设路", "和平路", "胜利路",
                                   "文化路", "新华路", "长江路", "黄河路", "友谊路", "光明路"};
    // Only the top level is a list. Each lower level is a flat object mapping a parent id to its
    // children, so a client walks down by looking up the chosen id in the next level's map.
    QJsonArray fjList;
    QJsonObject pcs;
    QJsonObject jq;
    QJsonObject zrq;
    // Counts police areas across the whole tree (0 to 35 for 4x3x3). Each area takes the next
    // three street names, wrapping every four areas over the 12 names. For example, areaCount 1
    // gets streets 3, 4 and 5.
    int areaCount = 0;
    for (int b = 0; b < 4; ++b) {
        const QString fjId = QString::number(1001 + b);
        const QString fjFull = QStringLiteral("10.") + fjId;
        fjList.append(item(fjId, QString::fromUtf8(bureaux[b].name), fjFull));
        QJsonArray units;
        for (int u = 0; u < 3; ++u) {
            const QString unitName = QString::fromUtf8(bureaux[b].units[u]);
            // Two-digit zero-padded suffix: the first unit of bureau 1001 gets id 100101, and its
            // full id is 10.1001.100101.
            const QString pcsId = fjId + QStringLiteral("%1").arg(u + 1, 2, 10, QLatin1Char('0'));
            const QString pcsFull = fjFull + QLatin1Char('.') + pcsId;
            units.append(item(pcsId, unitName + QStringLiteral("派出所"), pcsFull));
            QJsonArray areas;
            for (int a = 0; a < 3; ++a) {
                const QString jqId =
                    pcsId + QStringLiteral("%1").arg(a + 1, 2, 10, QLatin1Char('0'));
                const QString jqFull = pcsFull + QLatin1Char('.') + jqId;
                areas.append(item(jqId, unitName + QString::fromUtf8(stations[a]), jqFull));
                QJsonArray responsible;
                for (int r = 0; r < 3; ++r) {
                    const QString zrqId =
                        jqId + QStringLiteral("%1").arg(r + 1, 2, 10, QLatin1Char('0'));
                    const QString street = QString::fromUtf8(streets[(areaCount * 3 + r) % 12]);
                    responsible.append(item(zrqId, street + QStringLiteral("责任区"),
                                            jqFull + QLatin1Char('.') + zrqId));
                }
                zrq.insert(jqId, responsible);
                ++areaCount;
            }
            jq.insert(pcsId, areas);
        }
        pcs.insert(fjId, units);
    }
    // The root key "10" is the prefix of every fullid built above.
    return {{"fj", QJsonObject{{"10", fjList}}}, {"pcs", pcs}, {"jq", jq}, {"zrq", zrq}};
}

// Each link uses the caller's host (host:port) and the 1-based advert number, which is the same
// number advertPage accepts. SMALLIMGURL is the bare file name that writeDemoImages writes.
QJsonArray demoAdverts(const QString &host) {
    QJsonArray adverts;
    for (int i = 0; i < 3; ++i) {
        adverts.append(QJsonObject{
            {"ID", i + 1},
            {"TITLE", QString::fromUtf8(kAdverts[i].title)},
            {"SMALLIMGURL", QString::fromLatin1(kAdverts[i].file)},
            {"URL", QStringLiteral("http://%1/pages/advert%2.html").arg(host).arg(i + 1)}});
    }
    return adverts;
}

void writeDemoImages(const QString &folder) {
    QDir dir(folder);
    // mkpath(".") creates the folder and any missing parents. Existing image files are kept, so
    // images replaced on disk survive later calls.
    dir.mkpath(QStringLiteral("."));
    for (const AdvertLook &look : kAdverts) {
        const QString path = dir.filePath(QString::fromLatin1(look.file));
        if (!QFile::exists(path))
            drawAdvert(look, path);
    }
    const QString avatar = dir.filePath(QStringLiteral("avatar17.png"));
    if (!QFile::exists(avatar))
        drawAvatar(avatar);
}

QByteArray advertPage(int number) {
    // Numbers outside 1..3 return an empty QByteArray instead of indexing past kAdverts.
    if (number < 1 || number > 3)
        return QByteArray();
    const AdvertLook &look = kAdverts[number - 1];
    // The texts' UTF-8 bytes go into the page as they are, matching its charset=utf-8 meta tag.
    // The img src is /imgs/ plus the advert's file name, the same name writeDemoImages draws.
    return QByteArrayLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                             "<meta name=\"viewport\" content=\"width=device-width\"><title>") +
           look.title + "</title></head><body style=\"font-family:sans-serif;padding:16px\"><h2>" +
           look.title + "</h2><p>" + look.subtitle + "</p><img src=\"/imgs/" + look.file +
           "\" style=\"width:100%\"></body></html>";
}

} // namespace kestrune::devserver
