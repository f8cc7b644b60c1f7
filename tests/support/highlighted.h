#pragma once
// What a list shows selected: its pixels in the highlight colour.
#include <QAbstractItemView>
#include <QImage>
#include <QPalette>

inline int highlightedPixels(QAbstractItemView* view) {
    const QImage shown = view->viewport()->grab().toImage();
    const QRgb highlight = view->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) n += shown.pixel(x, y) == highlight;
    return n;
}
