#pragma once

// Numeric tags that tell controls apart (paired bottom buttons 99 and 100, choice buttons
// 106 to 110, ...), and finding a view by its tag.

class QWidget;

namespace kestrune {

void setTag(QWidget *view, int tag);
// 0 when none was set.
int tag(const QWidget *view);
// The view itself or its first descendant (depth first) with the tag; null when none.
QWidget *viewWithTag(QWidget *root, int tag);

} // namespace kestrune
