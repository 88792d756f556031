#pragma once
#include <QScrollArea>

// A vertical scroll area that asks for the whole size of its content, so that the panel
// around it (a dialog, a sheet) grows with the content up to what the panel allows and
// scrolls only beyond that. It tells its parent whenever the content's size changes, and
// scrolls a child that takes the keyboard focus into view. The content is resized to the
// viewport's width; there is no horizontal scrolling.
class FittingScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FittingScrollArea(QWidget *parent = nullptr);

    // Takes over `content` (see QScrollArea::setWidget) and watches it.
    void setContent(QWidget *content);
    // The width asked for when the content asks for less (0: the content's own).
    void setPreferredWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    int contentHeightFor(int width) const;
    int barRoom() const;

    int m_preferredWidth = 0;
};
