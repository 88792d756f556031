#include "check_util.h"

#include "responsive.h"
#include "sp_keys.h"
#include "sp_util.h"

bool CheckUtil::checkPrivacy(QWidget *screen, std::function<void(bool)> onResult)
{
    Q_UNUSED(screen);
    if (SpUtil::getData<bool>(SpKeys::agreePrivacy20211011, false) || Responsive::isPC()) {
        if (onResult)
            onResult(true);
        return true;
    }
    // Phones show the consent sheet; a desktop never gets here.
    if (onResult)
        onResult(false);
    return false;
}
