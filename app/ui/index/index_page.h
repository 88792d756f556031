#pragma once
#include <QWidget>

// The root page with its tabs (empty until the root page is built).
class IndexPage : public QWidget {
public:
    explicit IndexPage(QWidget *parent = nullptr) : QWidget(parent) { setObjectName(QStringLiteral("IndexPage")); }
};
