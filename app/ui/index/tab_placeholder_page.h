#pragma once
#include <QWidget>

class QLabel;

// An empty tab page with its title, standing in for the pages that are not built yet.
class TabPlaceholderPage : public QWidget {
    Q_OBJECT
public:
    TabPlaceholderPage(const QString &objectName, const QString &title, QWidget *parent = nullptr);
    QString title() const;

private:
    QLabel *m_title = nullptr;
};
