#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class PickerController;

// The timetable's bottom-sheet pickers. Each opens one sheet (pickerModal) and calls `done`
// once when it closes: with the result after "确定", with none after "取消", a click
// outside, Esc or a drag down.
class PickerUtil {
public:
    using IntDone = std::function<void(std::optional<int>)>;
    using ListDone = std::function<void(std::optional<QList<int>>)>;

    // The current teaching week, 1 to 25, opening on `week`.
    static void pickWeeks(const QWidget *context, int week, IntDone done);
    // The number of sections a day, 1 to 24.
    static void pickSerial(const QWidget *context, int maxSerial, IntDone done);
    // Weekday and sections of a course block: [weekday, first, ..., last] (indexes from 0).
    static void pickSerials(const QWidget *context, int last, std::optional<int> first, int weekday, int maxSerial,
                            ListDone done);
    // The teaching weeks, ascending (may be empty). The given list is not changed.
    static void pickAddWeeks(const QWidget *context, const QList<int> &weeks, ListDone done);
    // Start and end step of a class period: [start, end].
    static void pickSerialTime(const QWidget *context, int start, int end, ListDone done);
    // School year and term of a new semester: [year, term].
    static void pickYears(const QWidget *context, int year, int term, ListDone done);

    // The shared sheet: a title line with "取消" and "确定" over the content. `result` runs
    // on "确定"; its value closes the sheet. `select` lays the highlight band over the
    // middle of a 200-high content.
    static QWidget *pickerModal(const QWidget *context, QWidget *content, std::function<QVariant()> result,
                                const QString &title, std::function<void(const QVariant &)> closed,
                                bool select = true);
};
