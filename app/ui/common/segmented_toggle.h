#pragma once
#include <QList>
#include <QStringList>
#include <QWidget>

class QPushButton;

// A row of segments of which one is chosen. A click on another segment reports its index;
// the owner decides what is shown (setCurrentIndex).
class SegmentedToggle : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedToggle(const QStringList &segments, QWidget *parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    QPushButton *segment(int index) const { return m_buttons.value(index); }

signals:
    void chosen(int index);

private:
    void restyle();
    QList<QPushButton *> m_buttons;
    int m_current = 0;
};
