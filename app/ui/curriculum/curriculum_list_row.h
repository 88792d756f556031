#pragma once
#include "curriculum_tap.h"

class QLabel;

// A dense row of the timetable's pages: the title at the start, then a value and, for rows
// that open something, a chevron at the end. Only a row with a chevron takes the focus.
class CurriculumListRow : public CurriculumTap {
    Q_OBJECT
public:
    CurriculumListRow(const QString &title, bool chevron, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *valueLabel() const { return m_value; }
    void setValue(const QString &text);
    void setValueColor(const QColor &color);
    QString value() const;

private:
    QLabel *m_title = nullptr;
    QLabel *m_value = nullptr;
};
