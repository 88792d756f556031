#pragma once
#include <functional>

class QWidget;

// Start-up checks and prompts.
class CheckUtil {
public:
    // The consent sheet: answers true at once when consent was given or on a desktop.
    static bool checkPrivacy(QWidget *screen, std::function<void(bool)> onResult);
};
