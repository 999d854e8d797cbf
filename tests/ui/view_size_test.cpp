/*
 * Checks the frame helpers that read and write a QWidget's position and size as QRectF. The
 * setters for one edge or centre move the view and keep its size, a negative width or height flips
 * the rect over its fixed edge, and a fractional frame is kept while the widget itself sits on
 * whole pixels.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "ui/view_size.h"

namespace kestrune::test {
namespace {

TEST(ViewSize, RightAndBottomMoveTheView) {
    QWidget view;
    setFrame(&view, QRectF(5, 7, 40, 30));
    // Width 40 ending at 100 puts the left edge at 60; height 30 ending at 100 puts the top at 70.
    setRight(&view, 100);
    EXPECT_EQ(frame(&view), QRectF(60, 7, 40, 30));
    setBottom(&view, 100);
    EXPECT_EQ(frame(&view), QRectF(60, 70, 40, 30));
    EXPECT_EQ(right(&view), 100);
    EXPECT_EQ(bottom(&view), 100);
}

TEST(ViewSize, NegativeSizesNormalise) {
    QWidget view;
    setFrame(&view, QRectF(50, 50, 40, 30));
    // Width -20 from the left edge 50 spans 30 to 50, giving x 30 and width 20; height -10 from
    // top 50 gives y 40 and height 10.
    setWidth(&view, -20);
    EXPECT_EQ(frame(&view), QRectF(30, 50, 20, 30));
    setHeight(&view, -10);
    EXPECT_EQ(frame(&view), QRectF(30, 40, 20, 10));
}

TEST(ViewSize, AccessorsKeepTheOtherParts) {
    QWidget view;
    setFrame(&view, QRectF(10, 20, 30, 40));
    setLeft(&view, 1);
    setTop(&view, 2);
    EXPECT_EQ(frame(&view), QRectF(1, 2, 30, 40));
    setSize(&view, QSizeF(8, 9));
    EXPECT_EQ(origin(&view), QPointF(1, 2));
    setOrigin(&view, QPointF(3, 4));
    EXPECT_EQ(size(&view), QSizeF(8, 9));
    // Width 8 centred at 100 starts at 96; height 9 centred at 200 starts at 195.5, kept
    // fractional.
    setCenterX(&view, 100);
    setCenterY(&view, 200);
    EXPECT_EQ(frame(&view), QRectF(96, 195.5, 8, 9));
    EXPECT_EQ(centerX(&view), 100);
    EXPECT_EQ(centerY(&view), 200);
}

TEST(ViewSize, FractionalFramesAreKeptAndTheWidgetSitsRounded) {
    QWidget view;
    setFrame(&view, QRectF(62.5, 183.5, 250, 300));
    EXPECT_EQ(frame(&view), QRectF(62.5, 183.5, 250, 300));
    EXPECT_EQ(view.geometry().width(), 250);
    // Moving the widget directly wins over the kept frame.
    view.move(0, 0);
    EXPECT_EQ(frame(&view), QRectF(0, 0, 250, 300));
}

TEST(ViewSize, RemoveAllSubviewsEmptiesTheView) {
    QWidget view;
    for (int i = 0; i < 3; ++i)
        new QWidget(&view);
    removeAllSubviews(&view);
    EXPECT_TRUE(view.findChildren<QWidget *>().isEmpty());
}

} // namespace
} // namespace kestrune::test
