#pragma once
#include <QWidget>

// The application's root view.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget *parent = nullptr);
};
