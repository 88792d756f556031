/*
 * Shows a row of joined push buttons styled from the theme's primary colour, with the chosen one
 * filled. A click only emits chosen. The highlight moves when the owner calls setCurrentIndex,
 * which restyles every button, as each theme change does.
 */
#include "segmented_toggle.h"

#include "ui/app/app_style.h"

#include <QHBoxLayout>
#include <QPushButton>

SegmentedToggle::SegmentedToggle(const QStringList &segments, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SegmentedToggle"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (int i = 0; i < segments.size(); ++i) {
        auto *b = new QPushButton(segments[i], this);
        b->setObjectName(QStringLiteral("Segment%1").arg(i));
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(28);
        connect(b, &QPushButton::clicked, this, [this, i] {
            // A click on the segment already chosen emits nothing.
            if (i != m_current)
                emit chosen(i);
        });
        h->addWidget(b);
        m_buttons << b;
    }
    AppStyle::follow(this, [this] { restyle(); });
}

void SegmentedToggle::setCurrentIndex(int index)
{
    // There is no range check: an index outside the buttons leaves every segment unfilled.
    m_current = index;
    restyle();
}

void SegmentedToggle::restyle()
{
    const ThemeData &t = AppStyle::theme();
    const QString primary = t.primary.name();
    for (int i = 0; i < m_buttons.size(); ++i) {
        const bool on = i == m_current;
        // The first segment rounds its left corners and the last its right ones, so three segments
        // read as one pill; the middle one stays square.
        const QString radius = i == 0 ? QStringLiteral("border-top-left-radius:4px;border-bottom-left-radius:4px;")
                               : i == m_buttons.size() - 1
                                   ? QStringLiteral("border-top-right-radius:4px;border-bottom-right-radius:4px;")
                                   : QString();
        m_buttons[i]->setProperty("chosen", on);
        m_buttons[i]->setFont(AppStyle::font(13));
        m_buttons[i]->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;%2padding:4px 12px;"
                                                   "background:%3;color:%4;}")
                                        .arg(primary, radius, on ? primary : QStringLiteral("transparent"),
                                             on ? QStringLiteral("white") : primary));
    }
}
