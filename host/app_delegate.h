#pragma once
#include <QObject>

class QApplication;

// The application's delegate: the program ends when its last window closes.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QApplication *app);
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
};
