/*
 * Clicks through a property sheet's tabs with mouse events and records its size after each,
 * starting with the size before any click.
 */
#include "support/tab_clicks.h"

#include <gtest/gtest.h>

#include <QTabBar>
#include <QTest>
#include <QWidget>

#include "platform/ui/loop.h"
#include "support/real_widgets.h"

std::vector<QSize> SizesOverTabClicks(plat::PropertySheet& sheet) {
    std::vector<QSize> sizes{sheet.widget()->size()};
    QTabBar* tabs = FindWidget<QTabBar>(sheet);
    if (!tabs) {
        ADD_FAILURE() << "the sheet has no tabs";
        return sizes;
    }
    std::vector<int> order;
    for (int i = 0; i < tabs->count(); ++i) order.push_back(i);
    // Starts at the last tab but one, as the last was just clicked: three tabs give 0, 1, 2, 1, 0
    // and so six sizes.
    for (int i = tabs->count() - 2; i >= 0; --i) order.push_back(i);
    for (const int i : order) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
        plat::pumpEvents();
        EXPECT_EQ(sheet.activeIndex(), i) << "tab " << i;
        sizes.push_back(sheet.widget()->size());
    }
    return sizes;
}
