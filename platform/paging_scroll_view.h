#pragma once

// A horizontal paging scroll view: a drag settles on a whole page (past half a page, or a
// flick, moves on by one), without bounce or indicators. It reports offset changes, drag
// begin and end and the end of deceleration through the signals of ScrollView.

#include "platform/scroll_view.h"

namespace kestrune {

class PagingScrollView : public ScrollView {
    Q_OBJECT
public:
    explicit PagingScrollView(QWidget *parent = nullptr) : ScrollView(parent) {
        setPagingEnabled(true);
    }
};

} // namespace kestrune
