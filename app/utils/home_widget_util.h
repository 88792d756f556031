#pragma once
#include <QFuture>

// Asks the home-screen widgets to redraw after the data changed. Only phones have
// such widgets; on a desktop both calls complete at once and contact nothing.
class HomeWidgetUtil {
public:
    static QFuture<void> update();
    static QFuture<void> updateClass();
};
