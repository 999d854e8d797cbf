/*
 * Tests for three small views: tag lookup in a widget tree, the clamping of ProgressView's value,
 * and the activity indicator hiding when it stops.
 */
#include <gtest/gtest.h>

#include <limits>

#include <QWidget>

#include "platform/activity_indicator.h"
#include "platform/view_tag.h"

namespace kestrune::test {
namespace {

TEST(ViewTag, FindsTheViewOrADescendant) {
    QWidget root;
    auto *bar = new QWidget(&root);
    auto *submit = new QWidget(bar);
    auto *cancel = new QWidget(bar);
    setTag(submit, 99);
    setTag(cancel, 100);
    EXPECT_EQ(viewWithTag(&root, 99), submit);
    EXPECT_EQ(viewWithTag(&root, 100), cancel);
    EXPECT_EQ(viewWithTag(&root, 101), nullptr);
    EXPECT_EQ(tag(bar), 0);
    // A view whose tag was never set has tag 0, and the search checks the starting view before its
    // descendants, so tag 0 finds the root itself.
    EXPECT_EQ(viewWithTag(&root, 0), &root);
}

TEST(ProgressView, KeepsWithinZeroAndOne) {
    ProgressView bar;
    bar.setProgress(1.5f);
    EXPECT_EQ(bar.progress(), 1.0f);
    bar.setProgress(-1);
    EXPECT_EQ(bar.progress(), 0.0f);
    // NaN is not within 0..1 either, and it comes out as 0.
    bar.setProgress(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(bar.progress(), 0.0f);
}

TEST(ActivityIndicator, HidesWhenStopped) {
    QWidget parent;
    auto *spinner = new ActivityIndicatorView(ActivityIndicatorView::Style::Gray, &parent);
    parent.show();
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_TRUE(spinner->isVisible());
    spinner->stopAnimating();
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isVisible());
}

} // namespace
} // namespace kestrune::test
