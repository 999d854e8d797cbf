/*
 * Computes every frame of the capture screen from the screen width alone. Rows stack downward with
 * fixed gaps and a 10-point left margin below a 200-point header. The fields share one left edge,
 * at the labels' right edge, and one width. The content height ends 10 points under the save
 * buttons.
 */
#include "collection/carting_upload_layout.h"

namespace kestrune {

namespace {

QRectF below(const QRectF &above, qreal gap, qreal x, qreal width, qreal height) {
    return QRectF(x, above.bottom() + gap, width, height);
}

// A small button 5 points right of a field, 3 points lower and 6 points shorter than its
// row's label.
QRectF sideButton(const QRectF &field, const QRectF &label) {
    return QRectF(field.right() + 5, label.y() + 3, 40, label.height() - 6);
}

} // namespace

CartingUploadLayout cartingUploadLayout(qreal w) {
    CartingUploadLayout l;
    l.header = QRectF(0, 0, w, 200);
    l.plateLabel = below(l.header, 15, 10, 80, 30);
    const qreal fieldX = l.plateLabel.right();
    // The 60 points kept on the right hold a side button: a 5-point gap, 40 wide, then 15 spare.
    // With w = 375, fieldX is 90 and fieldWidth is 225, so the button spans x 320 to 360.
    const qreal fieldWidth = w - 60 - fieldX;
    l.plateField = QRectF(fieldX, l.plateLabel.y(), fieldWidth, l.plateLabel.height());
    l.discernButton = sideButton(l.plateField, l.plateLabel);
    l.plateHint = below(l.plateLabel, 5, 10, w - 2 * 10, 20);
    l.colourLabel = below(l.plateHint, 10, 10, 80, 30);
    l.colourButton = QRectF(fieldX, l.colourLabel.y(), fieldWidth, 30);
    l.addressLabel = below(l.colourLabel, 10, 10, 80, 30);
    l.addressView = QRectF(fieldX, l.addressLabel.y(), fieldWidth, 2 * l.plateLabel.height());
    l.refreshButton = sideButton(l.addressView, l.addressLabel);
    l.noteLabel = below(l.addressView, 10, 10, 80, 30);
    l.noteView = QRectF(fieldX, l.noteLabel.y(), fieldWidth, l.addressView.height());
    l.trafficHint = below(l.noteView, 5, 10, w - 20, 20);
    // Two equal buttons with a 10-point gap between them; for w = 375 each is 172.5 wide, at x 10
    // and 192.5, and the content height comes to 535.
    for (int i = 0; i < 2; ++i)
        l.saveButtons[i] = below(l.trafficHint, 10, 10 + i * (w / 2 - 5), w / 2 - 15, 40);
    l.contentSize = QSizeF(w, l.saveButtons[0].bottom() + 10);
    return l;
}

} // namespace kestrune
