// The time dial and the reminder pickers of DialogUtil.
#include "dialog_util.h"

#include "db/todo_with_category.h"
#include "dialog_route.h"
#include "notice_pickers.h"
#include "sundial/sundial.h"
#include "todo_notice_select.h"
#include "ui/app/app_style.h"

void DialogUtil::timeSelect(const QWidget *context, int hour, int minute, std::function<void(int, int)> onPicked,
                            Callback onClear)
{
    TimeModelBinding binding;
    // Out-of-range values are pinned to a valid time first: hour 25 and minute -5 start the dial
    // at 23:00.
    binding.initialTime = Time{std::clamp(hour, 0, 23), std::clamp(minute, 0, 59)};
    binding.cancelColor = QColor(Qt::gray);
    binding.clearColor = AppStyle::theme().primary;
    binding.okColor = AppStyle::theme().primary;
    // Each change goes out as an hour and a minute. With no onPicked, the dial's changes reach
    // nobody.
    binding.onChange = [onPicked](Time t) {
        if (onPicked)
            onPicked(t.hour, t.minute);
    };
    binding.onCancel = [] {};
    binding.onClear = [onClear] {
        if (onClear)
            onClear();
    };
    showPicker(context, std::move(binding));
}

void DialogUtil::showNoticeSelectDialog(const QWidget *context, const QDateTime &dateTime, TodoNoticeType type,
                                        const QList<qint64> &values,
                                        std::function<void(const QList<qint64> &)> onDone)
{
    DialogRoute::Options o;
    o.maxWidth = 420;
    DialogRoute::open(context, new TodoNoticeSelect(dateTime, type, values, std::move(onDone)), o);
}

void DialogUtil::showNoticeCustomSelectDateDialog(const QWidget *context, const QDateTime &dateTime,
                                                  TodoNoticeType type, std::function<void(const TodoNotice &)> done)
{
    DialogRoute::Options o;
    o.maxWidth = 420;
    // A calendar-type reminder gets the days-or-weeks date picker. Every other type gets the days,
    // hours and minutes picker.
    QWidget *picker = type == TodoNoticeType::calendar
                          ? static_cast<QWidget *>(new NoticeDatePicker(dateTime, std::move(done)))
                          : static_cast<QWidget *>(new NoticeTimePicker(dateTime, std::move(done)));
    picker->setMinimumWidth(340);
    DialogRoute::open(context, picker, o);
}
