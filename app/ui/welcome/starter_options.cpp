#include "starter_options.h"

#include "utils/clock.h"
#include "utils/color_util.h"
#include "utils/festival_util.h"
#include "utils/generate_util.h"

namespace {

CategorySelect category(const char *title, const char *key, bool selected)
{
    CategorySelect c;
    c.selected = selected;
    c.companion.title = QString::fromUtf8(title);
    c.key = QString::fromLatin1(key);
    // For the key "work" this gives "assets/icons/ic_work.svg"; the tile adds the ":/" resource
    // prefix.
    c.iconPath = QStringLiteral("assets/icons/ic_%1.svg").arg(c.key);
    return c;
}

TodoSelect todo(const char *title, const char *categoryKey, const char *repeatText, bool selected, int repeatMode,
                const char *weeks, const char *months, int hour, int minute)
{
    TodoSelect t;
    t.selected = selected;
    t.companion.title = QString::fromUtf8(title);
    t.categoryKey = QString::fromLatin1(categoryKey);
    t.repeatText = QString::fromUtf8(repeatText);
    t.repeatMode = repeatMode;
    t.selectedWeeks = QString::fromLatin1(weeks);
    t.selectedMonths = QString::fromLatin1(months);
    t.hour = hour;
    t.minute = minute;
    return t;
}

} // namespace

std::vector<CategorySelect> StarterOptions::categories()
{
    return {
        category("工作", "work", true),     category("学习", "study", true),
        category("生活", "life", true),     category("健康", "health", true),
        category("读书", "read", false),    category("电影", "film", false),
        category("旅行", "travel", false),  category("购物", "shopping", false),
        category("备忘", "memo", false),    category("计划", "plan", false),
        category("总结", "summary", false),
    };
}

std::vector<TodoSelect> StarterOptions::todos()
{
    // repeatText is only the tile's label. The stored schedule comes from repeatMode with the
    // weeks or months strings and the hour and minute, so editing one without the others makes the
    // label disagree with the task.
    return {
        todo("晨读", "study", "每天 7:00", true, 1, "", "", 7, 0),
        todo("运动", "health", "每天 16:30", true, 1, "", "", 16, 30),
        todo("下班打卡", "work", "每天 17:00", true, 1, "", "", 17, 0),
        todo("背单词", "study", "每天 20:00", true, 1, "", "", 20, 0),
        todo("周计划", "plan", "每周一 9:00", false, 2, "[1]", "", 9, 0),
        todo("周总结", "summary", "每周五 16:00", false, 2, "[5]", "", 16, 0),
        todo("月计划", "plan", "每月1日 9:00", false, 3, "", "[1]", 9, 0),
        todo("月总结", "summary", "每月最后一天 10:00", false, 3, "", "[32]", 10, 0),
    };
}

std::optional<CategorySelect> StarterOptions::categoryWithKey(const QString &key)
{
    // A linear search over a freshly built list. It returns a copy of the first match, so changes
    // to the result never reach another caller's options.
    for (const CategorySelect &c : categories())
        if (c.key == key)
            return c;
    return std::nullopt;
}

QString StarterOptions::listKey(const QString &key)
{
    return GenerateUtil::starterListIndexId(key);
}

QString StarterOptions::listColor()
{
    const auto &palette = ColorUtil::palette();
    const qint64 ms = Clock::currentMSecsSinceEpoch();
    // Adding 20 before the second modulo keeps the index in 0..19 even for a negative millisecond
    // count, where C++ % gives a negative remainder. For example, -3 becomes 17. Indexes up to 19
    // are read, so the palette needs at least 20 colours.
    const QRgb color = palette[size_t(((ms % 20) + 20) % 20)];
    return QString::number(quint32(color), 16);
}

std::optional<QDate> StarterOptions::firstDate(const TodoSelect &option, const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    const QTime time = local.time();
    // Example: a 16:30 task at 16:30 is ahead, so the base is yesterday and today can be the first
    // date. At 16:31 it is not ahead, so the base is today and the first date falls after today.
    const bool ahead = option.hour > time.hour() || (option.hour == time.hour() && option.minute >= time.minute());
    // The engine answers the first day of the rule strictly after the rule's date: start
    // from yesterday (the calendar day, whatever its length) while the time is ahead.
    const QDate base = ahead ? today.addDays(-1) : today;

    FestivalUtil::RepeatRule rule;
    rule.dateYear = base.year();
    rule.dateMonth = base.month();
    rule.dateDay = base.day();
    rule.repeatMode = option.repeatMode;
    rule.repeatPeriod = 1;
    rule.selectedWeeks = option.selectedWeeks;
    rule.selectedMonths = option.selectedMonths;
    rule.endMode = 0;
    rule.endCount = 2;
    rule.number = 1;
    return FestivalUtil::getNextRepeatDateSub(rule, base, true);
}

TodosCompanion StarterOptions::todoCompanion(const TodoSelect &option, const QDate &date)
{
    TodosCompanion c = option.companion;
    c.categoryIndexId = listKey(option.categoryKey);
    c.parentIndexId = QStringLiteral(""); // a top-level task
    c.dateYear = date.year();
    c.dateMonth = date.month();
    c.dateDay = date.day();
    c.timeHour = option.hour;
    c.timeMinute = option.minute;
    c.repeatMode = option.repeatMode;
    c.endMode = 0;
    c.festivalMode = 0;
    // Empty weeks or months leave the companion's field as it came from the option, so a daily
    // task stores neither.
    if (!option.selectedWeeks.isEmpty())
        c.selectedWeeks = option.selectedWeeks;
    if (!option.selectedMonths.isEmpty())
        c.selectedMonths = option.selectedMonths;
    return c;
}
