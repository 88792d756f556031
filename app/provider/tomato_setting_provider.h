/*
 * Declares the focus timer's options as public members, each with a save method that updates it
 * and stores it; the initialisers double as the load fallbacks.
 */
#pragma once
#include "change_notifier.h"

#include <QString>

// The focus timer's options (minutes for the lengths).
class TomatoSettingProvider : public ChangeNotifier {
    Q_OBJECT
public:
    explicit TomatoSettingProvider(QObject *parent = nullptr);

    int tomatoWorkLength = 25;
    int tomatoRestLength = 5;
    bool tomatoKeepLight = true;
    bool tomatoRingWhenFinish = true;

    void saveTomatoWorkLength(int value);
    void saveTomatoRestLength(int value);
    void saveTomatoKeepLight(bool value);
    void saveTomatoRingWhenFinish(bool value);
};
