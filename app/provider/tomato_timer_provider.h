#pragma once
#include "change_notifier.h"

#include <QString>

// The running focus timer's text and phase, for the immersive view.
class TomatoTimerProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    QString timerStr;    // MM:SS at the last tick
    bool isFocus = true; // focus (true) or rest (false)

    void setTimerStr(const QString &text, bool focus)
    {
        timerStr = text;
        isFocus = focus;
        notifyListeners();
    }
};
