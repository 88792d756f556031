/*
 * Lays out onboarding page 4: a title and a text above a vertically scrolling grid of theme tiles,
 * one for each entry of the theme list. ThemeGrid places its tiles by hand, with no layout, from a
 * column count. The page derives that count from the screen width on construction, on resize and
 * on show. The grid's height follows from its width and row count through heightForWidth. Arrow
 * keys pressed on any tile reach the grid through its event filter and move the focus by list
 * position.
 */
#include "welcome_page4.h"

#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "responsive.h"
#include "theme_example_widget.h"
#include "welcome_intro_page.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <cmath>
#include <QVBoxLayout>

namespace {
// Target column width, shared by columnsForWidth and sizeHint: a 500-wide window gives 500 / 180 =
// 2 columns, and the hint for 2 columns is 360 wide.
constexpr int kColumnWidth = 180;
// Cell height is width / 0.9, so a 180-wide cell is 200 high.
constexpr double kCellRatio = 0.9; // width : height
} // namespace

ThemeGrid::ThemeGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ThemeGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const auto &themes = ThemeWrapper::of<ThemeStateProvider>();
    // The loop index is the tile's theme index, so tile order matches the theme list. The grid
    // filters each tile's events so that arrow keys are handled here before the tile sees them.
    for (int i = 0; i < themes.themeList.size(); ++i) {
        auto *tile = new ThemeExampleWidget(i, this);
        tile->installEventFilter(this);
        m_tiles.append(tile);
    }
}

ThemeExampleWidget *ThemeGrid::moveFocus(ThemeExampleWidget *from, int key)
{
    const int at = int(m_tiles.indexOf(from));
    // A tile that is not in the list keeps the focus, and nothing moves.
    if (at < 0)
        return from;
    int to = at;
    switch (key) {
    case Qt::Key_Left:
        to = at - 1;
        break;
    case Qt::Key_Right:
        to = at + 1;
        break;
    case Qt::Key_Up:
        // Up and down jump a whole row. With 3 columns, tile 4 goes up to 1, while tile 1 gives -2
        // and stays put.
        to = at - m_columns;
        break;
    case Qt::Key_Down:
        to = at + m_columns;
        break;
    default:
        break;
    }
    // Only the ends of the list stop movement. Left from the first tile of a row lands on the last
    // tile of the row above, because left and right step along the list.
    if (to < 0 || to >= m_tiles.size())
        return from; // the edge of the grid
    ThemeExampleWidget *tile = m_tiles[to];
    tile->setFocus(Qt::OtherFocusReason);
    // Keep it in sight when the grid scrolls.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            // The search climbs from the grid's parent to the nearest scroll area, with zero
            // margins, so the tile is just brought into view.
            scroll->ensureWidgetVisible(tile, 0, 0);
            break;
        }
    return tile;
}

bool ThemeGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *tile = qobject_cast<ThemeExampleWidget *>(watched);
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Only arrow keys on tiles are consumed. Enter and all other keys pass on to the tile.
        if (tile && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)) {
            moveFocus(tile, key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ThemeGrid::setColumns(int columns)
{
    // At least one column keeps the divisions in heightForWidth and place from dividing by zero.
    // An unchanged count returns early to avoid a relayout.
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    // The row count and hence the height for a given width change, so the layout must ask
    // heightForWidth again.
    updateGeometry();
    place();
}

int ThemeGrid::heightForWidth(int width) const
{
    // Rows come from ceiling division: 10 tiles in 3 columns make 4 rows. At width 540 the cell is
    // 180 wide, so the height is ceil(4 * 180 / 0.9) = 800.
    const int rows = (int(m_tiles.size()) + m_columns - 1) / m_columns;
    const double cellWidth = double(width) / m_columns;
    return int(std::ceil(rows * cellWidth / kCellRatio));
}

QSize ThemeGrid::sizeHint() const
{
    const int width = m_columns * kColumnWidth;
    return {width, heightForWidth(width)};
}

void ThemeGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ThemeGrid::place()
{
    // Cell edges are rounded from fractional positions, so neighbouring tiles share an edge with
    // no gap. At width 500 with 3 columns the cell is 166.67 wide, and column 1 spans 167 to 333.
    const double cellWidth = double(width()) / m_columns;
    const double cellHeight = cellWidth / kCellRatio;
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / m_columns;
        const int column = i % m_columns;
        const int left = int(std::round(column * cellWidth));
        const int right = int(std::round((column + 1) * cellWidth));
        const int top = int(std::round(row * cellHeight));
        const int bottom = int(std::round((row + 1) * cellHeight));
        m_tiles[i]->setGeometry(left, top, right - left, bottom - top);
    }
}

WelcomePage4::WelcomePage4(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WelcomePage4"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 48, 0, 0);
    v->setSpacing(0);

    auto *head = new QVBoxLayout;
    head->setContentsMargins(32, 0, 32, 0);
    head->setSpacing(12);
    head->addWidget(WelcomeStyle::title(QStringLiteral("选择您喜欢的主题色"), this));
    head->addWidget(WelcomeStyle::text(QStringLiteral("我们会根据您选择的颜色来构建界面。"), this));
    v->addLayout(head);
    v->addSpacing(16);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ThemeGridScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget makes the grid follow the viewport's width while heightForWidth sets its
    // height. Together with the horizontal bar being off, this leaves only vertical scrolling.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both the viewport and the grid skip filling their background, so the page shows through
    // behind the tiles.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_grid = new ThemeGrid;
    m_grid->setAutoFillBackground(false);
    m_scroll->setWidget(m_grid);
    v->addWidget(m_scroll, 1);
    updateColumns();
}

int WelcomePage4::columnsForWidth(int windowWidth)
{
    // The count is whole multiples of 180: a width of 359 gives 1, 360 gives 2, and 100 gives 0,
    // which is raised to 1.
    return std::max(1, windowWidth / kColumnWidth);
}

void WelcomePage4::updateColumns()
{
    // Uses the width Responsive::screenWidth reports for this page, not the grid's own width.
    m_grid->setColumns(columnsForWidth(Responsive::screenWidth(this)));
}

void WelcomePage4::resizeEvent(QResizeEvent *event)
{
    // The columns are updated before the base handler runs, so the grid already has its new count
    // when the resize is processed.
    updateColumns();
    QWidget::resizeEvent(event);
}

void WelcomePage4::showEvent(QShowEvent *event)
{
    updateColumns();
    QWidget::showEvent(event);
    // The tile of the current theme waits with the focus.
    const int current = ThemeWrapper::of<ThemeStateProvider>().themeIndex;
    const auto &tiles = m_grid->tiles();
    if (!tiles.isEmpty())
        tiles[std::clamp(current, 0, int(tiles.size()) - 1)]->setFocus(Qt::OtherFocusReason);
}
