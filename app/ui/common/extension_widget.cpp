/*
 * Wraps a piece in a new widget, or adds it to a given box layout. TapDetector adds click and key
 * taps, Box adds fixed sizes and a fill colour, and wrap serves both padding and centring.
 */
#include "extension_widget.h"

#include "focus_ring.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

class TapDetector : public QWidget {
public:
    TapDetector(QWidget *piece, std::function<void()> tap) : m_tap(std::move(tap))
    {
        setObjectName(QStringLiteral("OnTap"));
        // Zero margins let the piece fill the detector, so the whole piece area takes the click.
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(piece);
        setCursor(Qt::PointingHandCursor);
        // Reached with Tab as well, and worked with Space or Enter.
        setFocusPolicy(Qt::StrongFocus);
        FocusRing::attach(this);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys that tapOnPressKey does not take go on to the default handling.
        if (!FocusRing::tapOnPressKey(event, m_tap))
            QWidget::keyPressEvent(event);
    }
    // Accepting the press makes the release come back here rather than go to a parent.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only a left release inside the rect taps, and an empty callback is skipped.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_tap)
            m_tap();
    }

private:
    std::function<void()> m_tap;
};

class Box : public QWidget {
public:
    Box(QWidget *piece, const ExtensionWidget::ContainerOptions &o) : m_color(o.color)
    {
        setObjectName(QStringLiteral("Container"));
        auto *box = new QVBoxLayout(this);
        // Without padding the margins are zero; the width and height are fixed only when given.
        box->setContentsMargins(o.padding.value_or(QMargins()));
        box->addWidget(piece);
        if (o.height)
            setFixedHeight(*o.height);
        if (o.width)
            setFixedWidth(*o.width);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // With no colour nothing is painted, and the parent shows through.
        if (!m_color)
            return;
        QPainter p(this);
        p.fillRect(rect(), *m_color);
    }

private:
    std::optional<QColor> m_color;
};

QWidget *wrap(QWidget *piece, const QMargins &margins, Qt::Alignment align = {})
{
    auto *w = new QWidget;
    auto *box = new QVBoxLayout(w);
    box->setContentsMargins(margins);
    // An empty alignment lets the piece fill the wrapper; AlignCenter keeps it at its size hint in
    // the middle.
    box->addWidget(piece, 0, align);
    return w;
}

} // namespace

namespace ExtensionWidget {

QWidget *paddingExtension(QWidget *piece, const QMargins &padding)
{
    QWidget *w = wrap(piece, padding);
    w->setObjectName(QStringLiteral("Padding"));
    return w;
}

QWidget *onTap(QWidget *piece, std::function<void()> tap)
{
    return new TapDetector(piece, std::move(tap));
}

void flexExtension(QBoxLayout *box, QWidget *piece)
{
    // Only the box's main axis becomes Expanding; the other axis keeps the piece's own policy, and
    // stretch 1 shares the spare room with the other stretched children.
    const bool horizontal = box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft;
    QSizePolicy policy = piece->sizePolicy();
    if (horizontal)
        policy.setHorizontalPolicy(QSizePolicy::Expanding);
    else
        policy.setVerticalPolicy(QSizePolicy::Expanding);
    piece->setSizePolicy(policy);
    box->addWidget(piece, 1);
}

void flexConditionExtension(QBoxLayout *box, QWidget *piece, bool flex)
{
    if (flex)
        flexExtension(box, piece);
    else
        box->addWidget(piece);
}

QWidget *containerExtension(QWidget *piece, const ContainerOptions &options)
{
    return new Box(piece, options);
}

QWidget *center(QWidget *piece)
{
    QWidget *w = wrap(piece, QMargins(), Qt::AlignCenter);
    w->setObjectName(QStringLiteral("Center"));
    return w;
}

} // namespace ExtensionWidget
