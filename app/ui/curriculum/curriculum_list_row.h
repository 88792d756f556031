#pragma once
#include <QWidget>
#include <functional>

class QLabel;

// A dense row of the timetable's pages: the title at the start, then a value and, for rows
// that open something, a chevron at the end.
class CurriculumListRow : public QWidget {
    Q_OBJECT
public:
    CurriculumListRow(const QString &title, bool chevron, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *valueLabel() const { return m_value; }
    void setValue(const QString &text);
    void setValueColor(const QColor &color);
    QString value() const;

    std::function<void()> onTap;
    void tap()
    {
        if (onTap)
            onTap();
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QLabel *m_title = nullptr;
    QLabel *m_value = nullptr;
};
