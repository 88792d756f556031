/*
 * Draws a one-line label whose text is cut with an ellipsis when short of room: shownText measures
 * the room left inside the contents rect and elides to it, and paintEvent draws that instead of
 * text().
 */
#include "elided_label.h"

#include <QPainter>
#include <cmath>
#include <QStyle>

ElidedLabel::ElidedLabel(QWidget *parent) : ElidedLabel(QString(), parent) {}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QString ElidedLabel::shownText() const
{
    const QRect r = contentsRect();
    // Example: contents width 100, margin 4, indent 0 leaves 92 px; a negative room is clamped to
    // 0.
    const int room = r.width() - 2 * margin() - (indent() > 0 ? indent() : 0);
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, room));
}

int ElidedLabel::neededWidth(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // The width is rounded up and has the margins added, so at its preferred size the whole text
    // fits and nothing is elided.
    return QSize(neededWidth(font(), text()) + 2 * margin() + m.left() + m.right(), QLabel::sizeHint().height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for the ellipsis alone; the layout may give it anything up to the whole text.
    const QMargins m = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(QChar(0x2026)) + 2 * margin() + m.left() + m.right(),
                 QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, r, int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine,
                          palette(), isEnabled(), shownText(), foregroundRole());
}
