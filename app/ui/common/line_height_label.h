#pragma once
#include <QLabel>

// A plain-text label whose lines stand `lineHeight` times the font size apart (1.8 in
// the dialogs and the onboarding texts). It wraps at word boundaries, keeps the text's
// line breaks, draws in the palette's WindowText colour and never reads markup.
class LineHeightLabel : public QLabel {
    Q_OBJECT
public:
    explicit LineHeightLabel(const QString &text, double lineHeight, QWidget *parent = nullptr);

    double lineHeight() const { return m_lineHeight; }
    // The distance between two lines' tops, in pixels.
    double linePitch() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Lays the text out in `width` and returns the lines' count; `draw` paints them.
    int layoutLines(qreal width, QPainter *draw) const;

    double m_lineHeight;
};
