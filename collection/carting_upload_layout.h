#pragma once

// Where the capture screen's views lie on a screen W points wide, in the scroll view's
// content coordinates. Everything follows from the header's height and label A: the rows
// step down below one another.

#include <QRectF>
#include <QSizeF>

namespace kestrune {

struct CartingUploadLayout {
    QRectF header;     // background and the header image
    QRectF plateLabel; // "车牌号码"
    QRectF plateField;
    QRectF discernButton; // "识别"
    QRectF plateHint;
    QRectF colourLabel; // "车牌颜色"
    QRectF colourButton;
    QRectF addressLabel; // "采集地址"
    QRectF addressView;
    QRectF refreshButton; // "刷新"
    QRectF noteLabel;     // "备\t\t注"
    QRectF noteView;
    QRectF trafficHint;
    QRectF saveButtons[2]; // "上传", "缓存"
    QSizeF contentSize;
};

CartingUploadLayout cartingUploadLayout(qreal screenWidth);

} // namespace kestrune
