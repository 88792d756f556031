/*
 * Provides the frame shared by the onboarding choice pages: a WelcomeTileGrid in a vertically
 * scrolling area, between a heading and a skip/confirm row. It also holds the WelcomeChoiceTile
 * base the tiles derive from. The page recomputes the grid's column count from the screen width on
 * every resize and show, and the grid places tiles in equal cells of a fixed ratio. Each tile
 * holds a reference to a `selected` flag owned by its option, so toggling writes straight into
 * that option, and the flag must outlive the tile. Both buttons pass through begin, which lets
 * only the first press reach doConfirm or doSkip.
 */
#include "welcome_choice_page.h"

#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "responsive.h"
#include "ui/app/app_style.h"
#include "ui/common/focus_ring.h"
#include "welcome_intro_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

// ---- grid ----

WelcomeTileGrid::WelcomeTileGrid(int columnWidth, double cellRatio, QWidget *parent)
    : QWidget(parent), m_columnWidth(columnWidth), m_cellRatio(cellRatio)
{
    setObjectName(QStringLiteral("WelcomeTileGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WelcomeTileGrid::addTile(QWidget *tile)
{
    // The grid becomes the tile's parent and owner. updateGeometry is needed because one more tile
    // can add a row and change heightForWidth.
    tile->setParent(this);
    m_tiles.append(tile);
    updateGeometry();
    place();
}

void WelcomeTileGrid::setColumns(int columns)
{
    columns = std::max(1, columns);
    // An unchanged count returns early, so the page's frequent resize events do not relayout the
    // grid every time.
    if (columns == m_columns)
        return;
    m_columns = columns;
    updateGeometry();
    place();
}

int WelcomeTileGrid::columnsForWidth(int windowWidth) const
{
    // A window narrower than one column still shows one.
    return std::max(1, windowWidth / m_columnWidth);
}

int WelcomeTileGrid::heightForWidth(int width) const
{
    // Rows round up. With 11 tiles in 3 columns there are 4 rows; at width 540 the cell is 180
    // wide, and a ratio of 1.5 gives a height of 4 × 120 = 480. No tiles gives 0.
    const int rows = (int(m_tiles.size()) + m_columns - 1) / m_columns;
    const double cellWidth = double(width) / m_columns;
    return int(std::ceil(rows * cellWidth / m_cellRatio));
}

QSize WelcomeTileGrid::sizeHint() const
{
    const int width = m_columns * m_columnWidth;
    return {width, heightForWidth(width)};
}

void WelcomeTileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void WelcomeTileGrid::place()
{
    // Cell edges are rounded from fractional positions so neighbours share an edge and the last
    // cell ends exactly at the width: 100 pixels in 3 columns gives edges at 0, 33, 67 and 100.
    // The inset of kGap on each side then leaves 8 pixels between tiles and 4 at the outer edges.
    const double cellWidth = double(width()) / m_columns;
    const double cellHeight = cellWidth / m_cellRatio;
    constexpr int kGap = 4; // half the space between neighbouring tiles
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / m_columns;
        const int column = i % m_columns;
        const int left = int(std::round(column * cellWidth));
        const int right = int(std::round((column + 1) * cellWidth));
        const int top = int(std::round(row * cellHeight));
        const int bottom = int(std::round((row + 1) * cellHeight));
        m_tiles[i]->setGeometry(QRect(left, top, right - left, bottom - top).adjusted(kGap, kGap, -kGap, -kGap));
    }
}

// ---- page ----

namespace {

// "跳过": the theme's card colour, its text in the body text colour.
QPushButton *cardButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(44);
    AppStyle::follow(button, [button] {
        button->setFont(AppStyle::font(15, true));
        const ThemeData &t = AppStyle::theme();
        button->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:22px;padding:0 16px;"
                                             "background:%1;color:%2;}")
                                  .arg(t.cardColor.name(QColor::HexArgb), t.bodyTextColor.name(QColor::HexArgb)));
    });
    return button;
}

} // namespace

WelcomeChoicePage::WelcomeChoicePage(const QString &title, const QString &text, int columnWidth, double cellRatio,
                                     QWidget *parent)
    : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 48, 0, 24);
    v->setSpacing(0);

    auto *head = new QVBoxLayout;
    head->setContentsMargins(32, 0, 32, 0);
    head->setSpacing(12);
    head->addWidget(WelcomeStyle::title(title, this));
    head->addWidget(WelcomeStyle::text(text, this));
    v->addLayout(head);
    v->addSpacing(16);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("WelcomeTileScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area sizes the grid to the viewport's width. The horizontal bar is off, so height
    // beyond the viewport is reached only by vertical scrolling.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_grid = new WelcomeTileGrid(columnWidth, cellRatio);
    m_grid->setAutoFillBackground(false);
    m_scroll->setWidget(m_grid);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(20, 0, 20, 0);
    body->addWidget(m_scroll);
    v->addLayout(body, 1);
    v->addSpacing(16);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(16);
    m_skip = cardButton(QStringLiteral("跳过"), this);
    m_skip->setObjectName(QStringLiteral("WelcomeSkip"));
    m_confirm = WelcomeStyle::filledButton(QStringLiteral("确认添加"), this);
    m_confirm->setObjectName(QStringLiteral("WelcomeConfirm"));
    // This clears the 160-pixel minimum set by filledButton, so the two buttons split the row
    // equally through their equal stretch of 1.
    m_confirm->setMinimumWidth(0);
    row->addWidget(m_skip, 1);
    row->addWidget(m_confirm, 1);
    v->addLayout(row);

    connect(m_skip, &QPushButton::clicked, this, &WelcomeChoicePage::skip);
    connect(m_confirm, &QPushButton::clicked, this, &WelcomeChoicePage::confirm);
}

bool WelcomeChoicePage::begin()
{
    // m_pressed is never cleared on this page, so after the first press both buttons stay disabled
    // and later direct calls to confirm or skip do nothing.
    if (m_pressed)
        return false;
    m_pressed = true;
    m_skip->setEnabled(false);
    m_confirm->setEnabled(false);
    return true;
}

void WelcomeChoicePage::confirm()
{
    if (begin())
        doConfirm();
}

void WelcomeChoicePage::skip()
{
    if (begin())
        doSkip();
}

void WelcomeChoicePage::updateColumns()
{
    // The column count follows Responsive::screenWidth rather than the page's own width.
    m_grid->setColumns(m_grid->columnsForWidth(Responsive::screenWidth(this)));
}

void WelcomeChoicePage::resizeEvent(QResizeEvent *event)
{
    updateColumns();
    QWidget::resizeEvent(event);
}

void WelcomeChoicePage::showEvent(QShowEvent *event)
{
    updateColumns();
    // Tab goes through the tiles in their order, then to "跳过" and "确认添加".
    QWidget *previous = nullptr;
    // Each setTabOrder puts w right after the widget before it. The chain is rebuilt on every
    // show, so tiles added after construction are included.
    for (QWidget *w : m_grid->tiles() + QList<QWidget *>{m_skip, m_confirm}) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    QWidget::showEvent(event);
}

// ---- tile ----

WelcomeChoiceTile::WelcomeChoiceTile(bool &selected, QWidget *parent) : QWidget(parent), m_selected(selected)
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches every tile; Space or Enter flips it as a tap does.
    setFocusPolicy(Qt::TabFocus);
}

void WelcomeChoiceTile::toggle()
{
    // m_selected refers to the option's own flag, so this flip is the choice that doConfirm later
    // reads from the options.
    m_selected = !m_selected;
    update();
}

QColor WelcomeChoiceTile::ringColor() const
{
    // White on the chosen tile's secondary fill, as its text; else the theme's secondary colour.
    return m_selected ? QColor(Qt::white) : FocusRing::color();
}

QColor WelcomeChoiceTile::fillColor() const
{
    // The theme is read on every call, so the next repaint after a theme change uses its colours.
    const ThemeData t = ThemeWrapper::of<ThemeStateProvider>().themeEntity().themeData;
    return m_selected ? t.secondary : t.cardColor;
}

QColor WelcomeChoiceTile::foregroundColor(bool icon) const
{
    if (m_selected)
        return Qt::white;
    const ThemeData t = ThemeWrapper::of<ThemeStateProvider>().themeEntity().themeData;
    return icon ? t.iconColor : t.bodyTextColor;
}

void WelcomeChoiceTile::paintBackground(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    // The ring is drawn only while the tile has the focus; the focus handlers below repaint so
    // that it appears and disappears.
    if (hasFocus())
        FocusRing::paint(painter, QRectF(rect()), 8, ringColor());
}

void WelcomeChoiceTile::keyPressEvent(QKeyEvent *event)
{
    if (!FocusRing::tapOnPressKey(event, [this] { toggle(); }))
        QWidget::keyPressEvent(event);
}

void WelcomeChoiceTile::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void WelcomeChoiceTile::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void WelcomeChoiceTile::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void WelcomeChoiceTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the tile cancels the tap, and the press flag is cleared either way.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap)
        toggle();
}
