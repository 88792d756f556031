#pragma once
#include <QCoroTask>

class EngineView;

// The library's entry: prepares the settings store, the package and device facts and
// the device id, then starts the interface inside `view`.
QCoro::Task<> appMain(EngineView *view);

// The loading overlay's look, set once by initLoading() and read by the overlay.
struct LoadingConfig {
    int displayDurationMs = 2000;
    int indicatorSize = 45;
    unsigned int boxColor = 0xE6000000; // black at alpha 230
    unsigned int indicatorColor = 0xFFFFFFFF;
    unsigned int textColor = 0xFFFFFFFF;
    int radius = 10;
    bool userInteractions = true;
    bool dismissOnTap = false;
    unsigned int maskColor = 0x00000000;
    int animationMs = 200;
    int fontSize = 15;
    int textSpacing = 10;
    int paddingHorizontal = 20;
    int paddingVertical = 15;
    int minEdgeMargin = 50;
    bool configured = false;
};

void initLoading();
const LoadingConfig &loadingConfig();
