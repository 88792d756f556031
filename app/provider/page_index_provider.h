#pragma once
#include "change_notifier.h"

// The root page's tab: 0 Velk board, 1 task list, 2 calendar, 3 focus timer, 4 Me,
// 5 focus statistics, 6 search.
class PageIndexProvider : public ChangeNotifier {
    Q_OBJECT
public:
    explicit PageIndexProvider(QObject *parent = nullptr);

    int pageIndex = 1;

    void savePageIndex(int index);
};
