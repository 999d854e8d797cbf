/*
 * Stores an integer tag on a widget as a dynamic Qt property, and finds a widget by tag by
 * checking the root first, then each direct child's subtree in turn.
 */
#include "platform/view_tag.h"

#include <QVariant>
#include <QWidget>

namespace kestrune {

namespace {
const char kTagProperty[] = "kestrune_tag";
} // namespace

void setTag(QWidget *view, int tag) {
    view->setProperty(kTagProperty, tag);
}

int tag(const QWidget *view) {
    return view->property(kTagProperty).toInt();
}

QWidget *viewWithTag(QWidget *root, int wanted) {
    if (!root)
        return nullptr;
    if (tag(root) == wanted)
        return root;
    // Only direct children, in order; each level recurses by itself.
    const auto children = root->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (QWidget *found = viewWithTag(child, wanted))
            return found;
    }
    return nullptr;
}

} // namespace kestrune
