#pragma once
#include "db/rows.h"

#include <QWidget>

// One tag as a chip: the tag's colour with corners of radius 2, its title on one line in
// the readable text colour for that colour, cut with an ellipsis when there is no room.
class TodoTagWidget : public QWidget {
    Q_OBJECT
public:
    explicit TodoTagWidget(const Tag &tag, QWidget *parent = nullptr);

    const Tag &tag() const { return m_tag; }
    QColor background() const;
    QColor foreground() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QString shownText() const; // the title as drawn at the current width

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Tag m_tag;
};
