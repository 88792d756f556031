#pragma once
#include <QScrollArea>
#include <QWidget>
#include <functional>

class QPainter;

// A piece of the timetable's pages that acts on a click (a row, a card, the title): it
// takes the focus (Tab), shows a ring while it has it, and acts on Space, Return and
// Enter as on a click. A piece that does not act takes no focus (setFocusPolicy).
class CurriculumTap : public QWidget {
    Q_OBJECT
public:
    explicit CurriculumTap(QWidget *parent = nullptr);

    std::function<void()> onTap;
    void tap()
    {
        if (onTap)
            onTap();
    }

    // The focus ring of the timetable's pieces, inside `r`.
    static void paintFocusRing(QPainter &p, const QRectF &r, const QColor &color, double radius = 0);
    // The ring's colour on the pages' light panels.
    static QColor ringColor();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};

// The scroll area of a piece that keeps its own focus in view (the week strip, the week
// grid): Tab out of it leaves the scroll where it is (a plain scroll area would bring the
// whole, larger piece into view and jump).
class CurriculumScrollArea : public QScrollArea {
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};
