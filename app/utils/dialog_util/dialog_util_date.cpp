// The date picker dialogs of DialogUtil.
#include "dialog_util.h"

#include "dialog_cell_widget.h"
#include "dialog_completion.h"
#include "dialog_route.h"
#include "provider/schedule_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "responsive.h"
#include "ui/app/app_style.h"
#include "utils/clock.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The caption row's height. pickerBox adds it to the box's size limits and showDateSelectDialog
// adds it to the route's maxHeight, so the two stay equal: 360 becomes 396 with a caption.
constexpr int kCaptionHeight = 36;

// The picker in its box; a caption, when given, above it (and the box taller by its line).
QWidget *pickerBox(CalendarPicker *picker, const QString &caption = QString())
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("DatePickerBox"));
    const int extra = caption.isEmpty() ? 0 : kCaptionHeight;
    box->setMaximumSize(420, 360 + extra);
    box->setMinimumSize(320, 340 + extra);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(0);
    if (!caption.isEmpty()) {
        auto *label = new QLabel(caption, box);
        label->setObjectName(QStringLiteral("DatePickerCaption"));
        label->setTextFormat(Qt::PlainText);
        label->setFixedHeight(kCaptionHeight);
        label->setContentsMargins(16, 0, 16, 0);
        label->setFont(AppStyle::font(16, true));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, AppStyle::theme().textColor);
        label->setPalette(p);
        v->addWidget(label);
        // The caption also becomes the picker's accessible name; with no caption, none is set
        // here.
        picker->setAccessibleName(caption);
    }
    v->addWidget(picker);
    return box;
}

} // namespace

QFuture<void> DialogUtil::showDateSelectDialog(const QWidget *context, bool allowNavigation,
                                               CalendarPicker::View startView, std::optional<QDate> displayDate,
                                               std::function<void(const QDate &)> onSelected,
                                               std::optional<QDate> selectedDate,
                                               std::optional<int> firstDayOfWeek, const QString &caption)
{
    const QDate today = Clock::today();
    // An absent or invalid display date or selected date falls back to today.
    const QDate display = displayDate && displayDate->isValid() ? *displayDate : today;
    const QDate selected = selectedDate && selectedDate->isValid() ? *selectedDate : today;
    // An explicit firstDayOfWeek wins. Otherwise a nonzero schedule setting gives 1 and a zero
    // setting gives 7.
    const int weekStart = firstDayOfWeek
                              ? *firstDayOfWeek
                              : (ThemeWrapper::of<ScheduleSettingProvider>().spSettingScheduleStartFrom != 0 ? 1 : 7);

    auto *picker = new CalendarPicker;
    picker->setSelectionMode(CalendarPicker::SelectionMode::Single);
    picker->setAllowNavigation(allowNavigation);
    picker->setFirstDayOfWeek(weekStart);
    picker->setHeaderAlignment(Responsive::isMobile() ? Qt::AlignHCenter : Qt::AlignLeft);
    QColor weekday = AppStyle::theme().bodyTextColor;
    weekday.setAlphaF(0.8f);
    picker->setWeekdayColor(weekday);
    picker->setView(startView);
    picker->setDisplayDate(display);
    picker->setSelectedDate(selected);
    // The factory captures the initial selected date by value, so cells built later still mark
    // that date and not a newer selection.
    picker->setCellFactory([selected](const QDate &date, const QRect &rect, CalendarPicker::View view) {
        return new DialogCellWidget(date, rect, selected, view);
    });

    DialogRoute::Options o;
    o.maxWidth = 420;
    o.maxHeight = 360 + (caption.isEmpty() ? 0 : kCaptionHeight);
    DialogRoute *route = DialogRoute::open(context, pickerBox(picker, caption), o);
    // When no route opens, the caller gets an already finished future and onSelected is never
    // called.
    if (!route)
        return DialogCompletion::finished();
    picker->setFocus(Qt::OtherFocusReason);

    auto done = std::make_shared<DialogCompletion>();
    // Set just before a pick closes the route, so the closed handler leaves finishing to the pick,
    // which calls onSelected first. The future then completes only after the callback has run. A
    // close without a pick, or the route's destruction, finishes it with no date.
    auto picking = std::make_shared<bool>(false);
    QObject::connect(route, &DialogRoute::closed, [done, picking] {
        if (!*picking)
            done->finish();
    });
    QObject::connect(route, &QObject::destroyed, [done] { done->finish(); });
    QObject::connect(picker, &CalendarPicker::selectionChanged, route,
                     [route, picking, done, onSelected](const QDate &date, const QDate &) {
                         // A selectionChanged that arrives after the route started closing, or one
                         // carrying an invalid date, is ignored.
                         if (route->isClosed() || !date.isValid())
                             return;
                         *picking = true;
                         route->close();
                         if (onSelected)
                             onSelected(date);
                         done->finish();
                     });
    return done->promise.future();
}

QFuture<void> DialogUtil::showBottomDateRangeSelectDialog(const QWidget *context, const QDate &start,
                                                          const QDate &end, RangeCallback onClosed)
{
    auto *picker = new CalendarPicker;
    picker->setSelectionMode(CalendarPicker::SelectionMode::Range);
    picker->setAllowNavigation(true);
    picker->setHeaderAlignment(Responsive::isMobile() ? Qt::AlignHCenter : Qt::AlignLeft);
    // The shown month starts at the range start, or at today when the start is invalid.
    picker->setDisplayDate(start.isValid() ? start : Clock::today());
    picker->setSelectedRange(start, end);

    // Holds the newest range the picker reported. any stays false until the first
    // selectionChanged, so a close without a change reports nothing.
    struct Last {
        bool any = false;
        QDate start, end;
    };
    auto last = std::make_shared<Last>();
    QObject::connect(picker, &CalendarPicker::selectionChanged, picker, [last](const QDate &s, const QDate &e) {
        last->any = true;
        last->start = s;
        last->end = e;
    });

    auto done = std::make_shared<DialogCompletion>();
    // Runs on both the closed and the destroyed signals of the route. The done check returns once
    // the completion is finished, so onClosed is called at most once. An end left invalid, with
    // only a start chosen, goes out as nullopt.
    auto report = [last, done, onClosed] {
        if (done->done)
            return;
        if (last->any && onClosed)
            onClosed(last->start, last->end.isValid() ? std::optional<QDate>(last->end) : std::nullopt);
        done->finish();
    };
    // QPointer, because the box may be gone once showResponsiveBottomDialog returns. Then there is
    // no route and the future comes back already finished.
    QPointer<QWidget> box = pickerBox(picker);
    showResponsiveBottomDialog(context, box);
    DialogRoute *route = box ? DialogRoute::of(box) : nullptr;
    if (!route)
        return DialogCompletion::finished();
    picker->setFocus(Qt::OtherFocusReason);
    QObject::connect(route, &DialogRoute::closed, report);
    QObject::connect(route, &QObject::destroyed, report);
    return done->promise.future();
}
