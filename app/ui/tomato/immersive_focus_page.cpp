/*
 * Shows the focus timer as large digits on a black view, with the cursor hidden. Every change
 * notice from the timer provider goes through rebuild. rebuild counts the notices, picks a new
 * place after each run of 301, and repaints. changePosition combines a random vertical offset, one
 * of seven horizontal offsets and one of four side masks into the text's margins. The random
 * source can be swapped in for tests. Closing fires the immersive-off event only once and then
 * leaves through the dialog route if there is one.
 */
#include "immersive_focus_page.h"

#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/tomato_timer_provider.h"
#include "ui/app/app_style.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/events.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <cmath>

namespace {

std::function<double()> &randomSource()
{
    // A single function object shared by all instances. It stays empty until a test installs one.
    static std::function<double()> fn;
    return fn;
}

double nextRandom()
{
    // An installed function takes the place of Qt's global generator.
    if (const auto &fn = randomSource())
        return fn();
    return QRandomGenerator::global()->generateDouble();
}

// An index in [0, count) from a random real in [0, 1).
int pick(int count)
{
    // The clamp keeps the index in range even if the source returns 1.0 or more. For example, with
    // count 7 a value of 1.0 would give 7 and is clamped to 6.
    return std::clamp(int(nextRandom() * count), 0, count - 1);
}

} // namespace

void ImmersiveFocusPage::setRandomForTesting(std::function<double()> random)
{
    randomSource() = std::move(random);
}

ImmersiveFocusPage::ImmersiveFocusPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImmersiveFocusPage"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::BlankCursor);
    connect(&ThemeWrapper::of<TomatoTimerProvider>(), &ChangeNotifier::changed, this, &ImmersiveFocusPage::rebuild);
    // The first place is chosen once the view has its size.
    QTimer::singleShot(0, this, [this] {
        changePosition();
        update();
    });
}

void ImmersiveFocusPage::changePosition()
{
    // The offsets are taken from the window's size when the widget has a window, and from the
    // widget's own size otherwise.
    const QSize screen = window() ? window()->size() : size();
    const double w = std::floor(double(screen.width()));
    const double h = std::floor(double(screen.height()));
    offsetY = nextRandom() * h / 2;
    // For a width of 1000 the choices are 0, 400, 333.3, 285.7, 250, 222.2 and 200.
    const double xs[7] = {0, w / 2.5, w / 3, w / 3.5, w / 4, w / 4.5, w / 5};
    offsetX = xs[pick(7)];
    // Each mask turns on one horizontal side and one vertical side: left+top, left+bottom,
    // top+right or right+bottom.
    static const QList<int> masks[4] = {{1, 1, 0, 0}, {1, 0, 0, 1}, {0, 1, 1, 0}, {0, 0, 1, 1}};
    sideMask = masks[pick(4)];
}

void ImmersiveFocusPage::rebuild()
{
    buildCount += 1;
    // The count is reset and a new place chosen on the 301st notice, so the digits move after each
    // run of 301 timer changes.
    if (buildCount > 300) {
        buildCount = 0;
        changePosition();
    }
    update();
}

QMarginsF ImmersiveFocusPage::textMargins() const
{
    if (!showsText())
        return {};
    // With mask {1,1,0,0}, offsetX 250 and offsetY 120, the margins are left 250, top 120, right 0
    // and bottom 100. The extra 100 at the bottom applies whatever mask is chosen.
    return QMarginsF(offsetX * sideMask[0], offsetY * sideMask[1], offsetX * sideMask[2],
                     offsetY * sideMask[3] + 100);
}

QColor ImmersiveFocusPage::textColor() const
{
    const bool dark = AppStyle::theme().dark;
    // During focus the digits use the theme's secondary colour, at half opacity in dark mode.
    // Otherwise they are white at 0.24 opacity in dark mode and 0.7 in light mode.
    if (ThemeWrapper::of<TomatoTimerProvider>().isFocus) {
        QColor c = AppStyle::theme().secondary;
        if (dark)
            c.setAlphaF(0.5);
        return c;
    }
    QColor white(Qt::white);
    white.setAlphaF(dark ? 0.24 : 0.7);
    return white;
}

void ImmersiveFocusPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!showsText())
        return;
    QFont digits(QStringLiteral("BebasNeue"));
    digits.setBold(true);
    digits.setPixelSize(100);
    p.setFont(digits);
    p.setPen(textColor());
    // The digits are centred in the area left after the margins, so the offsets move the centre
    // off the middle of the screen.
    const QRectF area = QRectF(rect()).marginsRemoved(textMargins());
    p.drawText(area, Qt::AlignCenter, ThemeWrapper::of<TomatoTimerProvider>().timerStr);
}

void ImmersiveFocusPage::closeView()
{
    // This guard keeps a click followed by Esc, or repeated presses, from firing the event or
    // closing the view twice.
    if (m_closed)
        return;
    m_closed = true;
    eventBus().fire(ChangeImmersiveEvent{false});
    // When the view was pushed through a dialog route, the route closes it; otherwise the widget
    // closes itself.
    if (DialogRoute *route = DialogRoute::of(this))
        route->close();
    else
        close();
}

void ImmersiveFocusPage::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    closeView();
}

void ImmersiveFocusPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        closeView();
        return;
    }
    // Keys other than Esc get the base class handling.
    QWidget::keyPressEvent(event);
}
