/*
 * Lays out both pages of the plate keyboard from the screen width. The province page puts its 31
 * characters in rows of 10, 9, 7 and 5 keys. The letter page puts its 36 titles in rows of 10, 10,
 * 9 and 7. Each page then adds its function keys in the gaps the rows leave. plateKeytopKind uses
 * the same key order to tell which keys sit at an edge.
 */
#include "collection/plate_keyboard_layout.h"

namespace kestrune {

namespace {

constexpr qreal kKeyHeight = 50;
constexpr qreal kRowY[] = {2, 56, 110, 164};

} // namespace

const QStringList &plateProvinceTitles() {
    static const QStringList titles =
        QString::fromUtf8("琼皖鄂豫陕渝粤桂吉黑鲁苏冀晋赣沪京津辽浙湘川云贵蒙闽甘青宁新藏")
            .split(QString(), Qt::SkipEmptyParts);
    return titles;
}

const QStringList &plateLetterTitles() {
    static const QStringList titles =
        QStringLiteral("1234567890QWERTYUIOPASDFGHJKLZXCVBNM").split(QString(), Qt::SkipEmptyParts);
    return titles;
}

PlateKeyboardLayout plateKeyboardLayout(qreal screenWidth, PlateKeyboardPage page) {
    // Single precision, as the phone computed them.
    const float k = (float(screenWidth) - 18.0f) / 10.0f;
    // k2 is used only by the wider five keys of the province page's last row. With k = 35.7 it is
    // 35.7 + 41.7 / 6 = 42.65.
    const float k2 = k + (k + 6.0f) / 6.0f;
    PlateKeyboardLayout layout;
    auto addKey = [&](const QString &title, qreal x, int row, qreal width) {
        layout.characterKeys.append({title, QRectF(x, kRowY[row], width, kKeyHeight)});
    };
    auto addFunction = [&](PlateFunctionKey key, qreal x, int row, qreal width) {
        layout.functionKeys.append({key, QRectF(x, kRowY[row], width, kKeyHeight)});
    };
    if (page == PlateKeyboardPage::Province) {
        const QStringList &titles = plateProvinceTitles();
        for (int i = 0; i < titles.size(); ++i) {
            if (i < 10)
                addKey(titles[i], (k + 2) * i, 0, k);
            else if (i < 19)
                addKey(titles[i], k / 2 + (k + 2) * (i - 10), 1, k);
            else if (i < 26)
                addKey(titles[i], 1.5f * k + 2 + (k + 2) * (i - 19), 2, k);
            else
                addKey(titles[i], 2 * k + 4 + (k2 + 2) * (i - 26), 3, k2);
        }
        // The seven province keys of row 2 start after this 1.5k wide key and a 2-point gap.
        // Delete follows the seventh of them.
        addFunction(PlateFunctionKey::Hide, 0, 2, 1.5f * k);
        addFunction(PlateFunctionKey::Delete, 7 * (k + 2) + 1.5f * k + 2, 2, 1.5f * k + 2);
        addFunction(PlateFunctionKey::Switch, 0, 3, 2 * k + 2);
        addFunction(PlateFunctionKey::Done, 2 * k + 4 + 5 * (k2 + 2), 3, 2 * k + 6);
    } else {
        const QStringList &titles = plateLetterTitles();
        for (int i = 0; i < titles.size(); ++i) {
            if (i < 10)
                addKey(titles[i], (k + 2) * i, 0, k);
            else if (i < 20)
                addKey(titles[i], (k + 2) * (i - 10), 1, k);
            else if (i < 29)
                addKey(titles[i], (k + 2) * (i - 20), 2, k);
            else
                addKey(titles[i], 1.5f * k + 2 + (k + 2) * (i - 29), 3, k);
        }
        // Row 2 of the letter page has nine letters, and Delete fills the tenth slot.
        addFunction(PlateFunctionKey::Delete, 9 * (k + 2), 2, k);
        // Row 3's seven letters start at 1.5k + 2, after this key, and Done follows them.
        addFunction(PlateFunctionKey::Switch, 0, 3, 1.5f * k);
        addFunction(PlateFunctionKey::Done, 7 * (k + 2) + 1.5f * k + 2, 3, 1.5f * k + 2);
    }
    return layout;
}

int plateKeytopKind(PlateKeyboardPage page, int keyIndex) {
    const bool letters = page == PlateKeyboardPage::Letter;
    // Keys 0, 10 and 20 of the letter page, and key 0 of the province page, start their rows at x
    // 0. The province page's key 10 is indented by k / 2.
    if (keyIndex == 0 || (letters && (keyIndex == 10 || keyIndex == 20)))
        return 2;
    // Keys 9 and 19 end their rows at the right edge. Letter key 28 does not, because Delete
    // follows it.
    if (keyIndex == 9 || (letters && keyIndex == 19))
        return 0;
    return 1;
}

} // namespace kestrune
