/*
 * Restores the root page's last tab from the store, using tab 1 when none is stored, and saves
 * each change through saveSetting.
 */
#include "page_index_provider.h"

#include "setting_holder.h"
#include "utils/sp_keys.h"

PageIndexProvider::PageIndexProvider(QObject *parent) : ChangeNotifier(parent)
{
    pageIndex = SpUtil::getData<int>(SpKeys::stateLastPageIndex, 1);
}

void PageIndexProvider::savePageIndex(int index)
{
    saveSetting(this, pageIndex, index, SpKeys::stateLastPageIndex);
}
