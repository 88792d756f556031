#pragma once
#include <QLabel>

// A one-line plain-text label that, given less room than its text needs, draws the text
// cut with an ellipsis ("…") at the end instead of clipping it. text() stays the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    // The text as drawn at the current width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The whole width a text needs in a font, rounded up (QFontMetrics rounds to the nearest
    // pixel, which can leave a text a fraction too wide for the box it was measured for).
    static int neededWidth(const QFont &font, const QString &text);

protected:
    void paintEvent(QPaintEvent *) override;
};
