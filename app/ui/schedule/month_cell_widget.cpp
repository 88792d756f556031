/*
 * Paints one day of the calendar's month grid. It repaints on any change of the running or
 * schedule settings providers. Days outside the shown month draw at 0.3 opacity. Today gets a
 * rounded primary box over the top 32 px, with white text inside it. Festival labels are bold and
 * drawn in the primary colour.
 */
#include "month_cell_widget.h"

#include "custom_libs/lunar/lunar_util.h"
#include "day_cell_painter.h"
#include "provider/schedule_running_provider.h"
#include "provider/schedule_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "utils/clock.h"
#include "utils/color_util.h"
#include "utils/festival_util.h"

#include <QPainter>

MonthCellWidget::MonthCellWidget(const QDate &date, QWidget *parent) : QWidget(parent), m_date(date)
{
    const LunarUtil::DayLabel label = LunarUtil::getDayLabel(date.year(), date.month(), date.day());
    m_label = label.text;
    m_festival = label.festival;
    m_restState = FestivalUtil::getDayRestState(date);
    // The shown month and the lunar setting both come from these providers, so every change
    // repaints the cell.
    connect(&ThemeWrapper::of<ScheduleRunningProvider>(), &ChangeNotifier::changed, this,
            qOverload<>(&QWidget::update));
    connect(&ThemeWrapper::of<ScheduleSettingProvider>(), &ChangeNotifier::changed, this,
            qOverload<>(&QWidget::update));
}

qreal MonthCellWidget::contentOpacity() const
{
    const auto &running = ThemeWrapper::of<ScheduleRunningProvider>();
    // For example, with March shown, a 28 February cell draws at 0.3.
    return m_date.year() == running.showYear && m_date.month() == running.showMonth ? 1.0 : 0.3;
}

bool MonthCellWidget::isToday() const
{
    return m_date == Clock::today();
}

void MonthCellWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF cell = rect();

    // Top and left edges only, so neighbouring cells form a grid.
    QPen divider(palette().color(QPalette::Mid));
    divider.setWidthF(0.5);
    p.setPen(divider);
    // A 0.5 px line at 0.25 covers the cell's first half pixel. Each cell draws only its top and
    // left edges, so the edges of neighbouring cells meet into a grid.
    p.drawLine(QPointF(0.25, 0.25), QPointF(cell.right() + 1, 0.25));
    p.drawLine(QPointF(0.25, 0.25), QPointF(0.25, cell.bottom() + 1));

    // Set after the edges, so the grid keeps full opacity while the content dims.
    p.setOpacity(contentOpacity());
    const bool today = isToday();
    const QColor primary = ColorUtil::primaryColor();
    const QColor body = palette().color(QPalette::WindowText);

    // The number box covers the top 32 px and stands 1 px in from each side.
    const QRectF box(1, 0, cell.width() - 2, 32);
    if (today) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(primary);
        p.drawRoundedRect(box, 2, 2);
        p.restore();
    }

    DayCellPainter::Look look;
    look.showLabel = ThemeWrapper::of<ScheduleSettingProvider>().spSettingScheduleShowLunar;
    look.numberColor = today ? QColor(Qt::white) : body;
    look.labelBold = m_festival;
    if (today) {
        look.labelColor = Qt::white;
    } else {
        // Festival labels use the primary colour at 60% alpha, other labels the text colour at
        // 30%.
        look.labelColor = m_festival ? primary : body;
        look.labelColor.setAlphaF(look.labelColor.alphaF() * (m_festival ? 0.6f : 0.3f));
    }
    DayCellPainter::drawNumberAndLabel(p, box, m_date.day(), m_label, look);
    // The badge is placed against the whole cell, not the number box.
    DayCellPainter::drawBadge(p, cell, m_restState);
}
