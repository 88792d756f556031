/*
 * Declares the holder of the global settings page's options, filled from the store by the
 * constructor and changed through the save methods.
 */
#pragma once
#include "change_notifier.h"

#include <QString>

// The global options of the global settings page.
class GlobalSettingProvider : public ChangeNotifier {
    Q_OBJECT
public:
    explicit GlobalSettingProvider(QObject *parent = nullptr);

    // The constructor overwrites every field, so these initializers only mirror its fallbacks.
    // Writing a field directly skips both the notify and the store write.
    bool showRestore = true;
    bool confirmDelete = true;
    bool showToastWhenInsert = true;
    bool showContent = true;
    int titleMaxLine = 2;
    int contentMaxLine = 3;
    int fontFamily = 1;
    int fontSize = 2;
    bool openVelk = true;
    bool openTomato = true;

    void saveShowRestore(bool value);
    void saveConfirmDelete(bool value);
    void saveShowToastWhenInsert(bool value);
    void saveShowContent(bool value);
    void saveTitleMaxLine(int value);
    void saveContentMaxLine(int value);
    void saveFontFamily(int value);
    void saveFontSize(int value);
    void saveOpenVelk(bool value);
    void saveOpenTomato(bool value);
};
