/*
 * Classifies the phone maker by comparing DeviceUtil's brand, ignoring case, against short lists
 * of brand names.
 */
#pragma once
#include "device_util.h"
#include "string_util.h"

// Android phone makers, from the device facts' brand (never true on a desktop).
class BrandUtil {
public:
    static bool isMeizu() { return is({"meizu"}); }
    static bool isVivo() { return is({"vivo"}); }
    static bool isOppo() { return is({"OPPO", "realme", "OnePlus"}); }
    static bool isMiui() { return is({"xiaomi", "redmi"}); }
    static bool isHuawei() { return is({"huawei", "honor"}); }

private:
    // Reads the brand once per call and returns true when it equals any listed name: "OPPO" also
    // matches "oppo". An empty list gives false.
    static bool is(std::initializer_list<const char *> brands)
    {
        const QString brand = DeviceUtil::brand();
        for (const char *b : brands)
            if (StringUtil::equalsIgnoreCase(brand, QString::fromUtf8(b)))
                return true;
        return false;
    }
};
