/*
 * Computes every home grid rectangle from the screen width alone. Most sizes scale by w / 320, but
 * the row button height and the vertical gaps are fixed points; the view controller rounds each
 * rectangle afterwards.
 */
#include "shell/home_grid_layout.h"

namespace kestrune {

HomeGridLayout homeGridLayout(double w) {
    HomeGridLayout layout;
    layout.banner = QRectF(0, 0, w, w / 320 * 170);
    const double bannerBottom = layout.banner.bottom();
    layout.rowFontSize = w / 320 * 14;
    for (int i = 0; i < 4; ++i)
        layout.rowButtons << QRectF(i * w * 0.25, bannerBottom, w * 0.25, 30);

    const double s = w / 320 * 54;
    // Two tiles share a row with three equal gaps around them; at w = 320, s = 54 and g = (320 -
    // 108) / 3 ≈ 70.67.
    const double g = (w - 2 * s) / 3;
    for (int i = 0; i < 4; ++i) {
        const int column = i % 2;
        const int row = i / 2;
        const QRectF tile(g + column * (s + g), bannerBottom + 30 + row * (s + 50), s, s);
        layout.tiles << tile;
        layout.tileLabels << QRectF(tile.left() - 5, tile.bottom() + 3, tile.width() + 10, 20);
    }
    // At w = 320 the second tile row starts at 304, its labels end at 381, so the content is 391
    // tall.
    layout.contentSize = QSizeF(w, layout.tileLabels.last().bottom() + 10);
    return layout;
}

} // namespace kestrune
