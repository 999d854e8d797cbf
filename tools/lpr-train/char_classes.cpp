/*
 * Maps between classifier class indices and their characters through one fixed table whose order
 * is the class order. It also picks the position type a one-row plate uses at each position.
 */
#include "tools/lpr-train/char_classes.h"

#include <QStringList>

namespace kestrune::train {

namespace {

const QString &classTable() {
    static const QString table =
        QStringLiteral("京津沪冀黑吉辽豫晋陕宁甘新蒙青藏川贵湘鄂闽苏浙皖鲁桂云粤琼渝赣"
                       "港学"
                       "军空海北沈兰济南广成"
                       "警消边通森金电挂"
                       "ABCDEFGHJKLMNPQRSTUVWXYZ"
                       "0123456789");
    return table;
}

} // namespace

QString classText(int classIndex) {
    if (classIndex < 0 || classIndex >= kClassCount)
        return {};
    // Out-of-range indices have already returned an empty string, so mid always takes one
    // character here.
    return classTable().mid(classIndex, 1);
}

int classOfText(const QString &character) {
    if (character.size() != 1)
        return -1;
    // indexOf gives -1 for a character that is not in the table, which is the "no class" result.
    return int(classTable().indexOf(character));
}

bool isChineseClass(int classIndex) {
    return classIndex >= 0 && classIndex <= kLastChineseClass;
}

PositionType plateTypeForPosition(int position) {
    // One-row blue/yellow pattern "*@&&&&&".
    if (position == 0)
        return kPositionTypes[0];
    // Position 1 uses kPositionTypes[2], with classes 51..75.
    if (position == 1)
        return kPositionTypes[2];
    // Every other position, negative ones included, uses kPositionTypes[4], with classes 51..84.
    return kPositionTypes[4];
}

} // namespace kestrune::train
