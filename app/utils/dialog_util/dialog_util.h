#pragma once
#include "db/rows.h"
#include "ui/common/calendar_picker.h"

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class DatabaseProvider;
struct DateTimeSelectEntity;
struct RepeatSetting;
enum class TodoNoticeType;
struct TodoNotice;
class QObject;
class QValidator;
class QWidget;
struct Todo;

// Options of DialogUtil::showSimpleDialog.
struct SimpleDialogOptions {
    bool cancelable = true;
    std::function<void()> onCancelCallback;
    std::function<void()> onOKCallback;
    QString subContent;
    QString textCancel = QStringLiteral("取消");
    QString textOK = QStringLiteral("确定");
    // The question deletes or discards data: Return and Enter confirm it only on a focused
    // "确定" (or textOK), never with no button focused.
    bool destructive = false;
};

// Options of DialogUtil::showCategorySelectDialog.
struct CategorySelectOptions {
    int chooseDateMode = -1;          // decides whether the inbox row is marked
    std::optional<Tag> chooseTag;     // the tag to mark
    bool enableDateMode = false;      // the date-mode section
    bool enableTag = false;           // the tag section
    std::function<void(int)> onDateModeTapCallback;
    std::function<void(const Tag &)> onTagTapCallback;
    bool onlySelect = false;          // no marks, counts, adding or editing; the inbox reads "无"
};

// Options of DialogUtil::showEditCategoryDialog.
struct EditCategoryOptions {
    QString color;                         // colour text; "" picks a palette colour
    QString initText;
    std::optional<Category> parentCategory;
    std::optional<Category> thisCategory;  // the list being edited (never its own parent)
};

// Options of DialogUtil::showTextFieldDialog.
struct TextFieldOptions {
    bool cancelable = true;
    QString hint = QStringLiteral("请输入");
    QValidator *inputFormatter = nullptr; // taken over by the field
    int keyboardType = 0;                 // Qt::InputMethodHints
    int limit = 0;                        // 0: no limit
};

// The shared dialogs. Each takes the caller's widget first and reports through
// callbacks; a button closes its dialog first and then calls back; a click outside
// (where allowed) calls nothing. On a desktop every sheet is a centred dialog at most
// 420 wide.
class DialogUtil {
public:
    using Callback = std::function<void()>;
    using IndexCallback = std::function<void(int)>;
    using SimpleDialogOptions = ::SimpleDialogOptions;
    using TextFieldOptions = ::TextFieldOptions;

    // Any content, as a centred dialog (a bottom sheet on small phone screens). Completes
    // when it is gone, with the value it was closed with (invalid when dismissed).
    static QFuture<QVariant> showResponsiveBottomDialog(const QWidget *context, QWidget *content,
                                                       double minHeight = 0);

    static void showSimpleDialog(const QWidget *context, const QString &content, const QString &title,
                                 const SimpleDialogOptions &options = {});

    static void showTextFieldDialog(const QWidget *context, Callback onCancel,
                                    std::function<void(const QString &)> onConfirm, const QString &title,
                                    const TextFieldOptions &options = {});

    // A picture from the network (only https addresses under the configured public bases).
    static void showImageDialog(const QWidget *context, const QString &imageUrl, Callback first, Callback second,
                                const QString &title);
    // A picture shipped with the application ("assets/...").
    static void showSimpleImageDialog(const QWidget *context, const QString &assetPath, Callback onCancel,
                                      Callback onConfirm, const QString &title);

    static void showBottomSingleSelectDialog(const QWidget *context, const QStringList &texts, IndexCallback callback);
    // The rows are taken over by the dialog.
    static void showBottomSingleSelectDialog2(const QWidget *context, const QList<QWidget *> &rows,
                                              IndexCallback callback);
    static void showBottomSingleSelectDialogWithIcon(const QWidget *context, const QStringList &iconPaths,
                                                     const QStringList &texts, IndexCallback callback);
    static void showListDialog(const QWidget *context, const QStringList &texts, IndexCallback callback);
    // `forWidget` switches the follow-dark flag of the home-screen widget instead of the app's.
    static void showThemeSelectDialog(const QWidget *context, bool forWidget, IndexCallback callback);

    // Puts the task on the Velk board for the period the user picks ("今日" ... "今年"),
    // unless that period already holds three entries or this task. Returns at once.
    static void setTodoToVelk(const QWidget *context, const Todo &todo, DatabaseProvider &database);
    static QStringList velkPeriodTexts();

    // The time dial, opened at hour:minute. "确定" → onPicked(hour, minute), "清除" → onClear();
    // "取消", a click outside and Esc call nothing. Returns at once.
    static void timeSelect(const QWidget *context, int hour, int minute, std::function<void(int, int)> onPicked,
                           Callback onClear);
    // The reminder picker of a task at `dateTime` (midnight of its day for the calendar kind)
    // holding `values`; `onDone` receives the chosen values on "确定" only. Returns at once.
    static void showNoticeSelectDialog(const QWidget *context, const QDateTime &dateTime, TodoNoticeType type,
                                       const QList<qint64> &values, std::function<void(const QList<qint64> &)> onDone);
    // The custom reminder pickers; `done` receives the new reminder (chosen) on "确定".
    static void showNoticeCustomSelectDateDialog(const QWidget *context, const QDateTime &dateTime,
                                                 TodoNoticeType type, std::function<void(const TodoNotice &)> done);
    // The task that the focus timer credits: the open top-level tasks of the task list's
    // list or tag, by date. A row answers its task, "清除" answers none; a click outside
    // or Esc answers nothing.
    static void showTodoSelectDialog(const QWidget *context, std::function<void(const std::optional<Todo> &)> callback);

    // The chooser of date modes, lists and tags. A list row answers its list (none for the
    // inbox); every pick calls back, then closes the dialog.
    static void showCategorySelectDialog(const QWidget *context, const std::optional<Category> &chooseCategory,
                                         std::function<void(const std::optional<Category> &)> onCategoryTapCallback,
                                         const CategorySelectOptions &options = {});
    // The tag picker over `currentTags`: every tag, those of the selection marked (by
    // tagIndexId). "确定" calls onConfirm with the selection as the picker left it, "取消"
    // calls onCancel with ""; each calls back before the dialog closes. A click outside or
    // Esc calls nothing. Adding, renaming and deleting tags there are written at once.
    static void showTagSelectDialog(const QWidget *context, const QList<Tag> &currentTags,
                                    std::function<void(const QList<Tag> &)> onConfirm,
                                    std::function<void(const QString &)> onCancel);
    // Name (at most 10 characters), colour and parent of a list. "确定" with a name answers
    // (name, parent or none, colour text), then closes, unless the answer's write was
    // refused: then the editor stays open with what was typed. An empty name shows
    // "输入不能为空" and stays.
    static void showEditCategoryDialog(
        const QWidget *context, const QString &hint, Callback onCancel,
        std::function<void(const QString &, const std::optional<Category> &, const QString &)> onConfirm,
        const QString &title, const EditCategoryOptions &options = {});
    // Name and colour of a tag, as the list editor without the parent.
    static void showEditTagDialog(const QWidget *context, const QString &hint, Callback onCancel,
                                  std::function<void(const QString &, const QString &)> onConfirm,
                                  const QString &title, const QString &color = QString(),
                                  const QString &initText = QString());
    // The calendar date picker: a centred dialog (at most 420 × 360) that closes as soon as
    // a date is picked, then calls `onSelected` with it: a day in the month view; without
    // navigation the first day of a month (year view) or of a year (decade view). A click
    // outside or Esc calls nothing. Missing dates mean today; without `firstDayOfWeek` the
    // calendar's setting decides (Monday unless "schedule_start_from" is 0). A `caption` shows
    // above the calendar and names it. Completes when the dialog is gone, after the callback.
    static QFuture<void> showDateSelectDialog(const QWidget *context, bool allowNavigation,
                                              CalendarPicker::View startView, std::optional<QDate> displayDate,
                                              std::function<void(const QDate &)> onSelected,
                                              std::optional<QDate> selectedDate = std::nullopt,
                                              std::optional<int> firstDayOfWeek = std::nullopt,
                                              const QString &caption = QString());
    // A range picker in the responsive frame, `start` .. `end` marked. When it is closed,
    // by any means, `onClosed` receives the last selection made (its start, and its end
    // once a second day was picked); nothing is called when none was made. Completes after
    // the callback.
    using RangeCallback = std::function<void(const QDate &start, const std::optional<QDate> &end)>;
    static QFuture<void> showBottomDateRangeSelectDialog(const QWidget *context, const QDate &start,
                                                         const QDate &end, RangeCallback onClosed);

    // The task date dialog: date or period, time, reminders and repeat rule, edited in place
    // in `entity`. "确定" closes, then onConfirm(entity); "清除" closes, then onClear(); "取消"
    // and Esc close and call nothing; a click outside does nothing. Completes when the
    // dialog is gone (after the callback).
    static QFuture<void> dateTimeRepeatModeSelect(const QWidget *context, std::shared_ptr<DateTimeSelectEntity> entity,
                                                  std::function<void(std::shared_ptr<DateTimeSelectEntity>)> onConfirm,
                                                  Callback onClear);
    // The repeat settings sheet, editing `setting` in place; returns at once. Every close
    // (a click outside and Esc too) calls onClosed(setting).
    static void showRepeatSetting(const QWidget *context, std::shared_ptr<RepeatSetting> setting,
                                  std::function<void(std::shared_ptr<RepeatSetting>)> onClosed);

    // How network pictures are loaded: answers a null image on failure. Tests replace it.
    using ImageLoader = std::function<void(const QUrl &url, QObject *owner, std::function<void(const QImage &)> done)>;
    static void setImageLoaderForTesting(ImageLoader loader);
    // Whether a picture address may be loaded: https, with a host, under a public base.
    static bool isAllowedImageUrl(const QUrl &url);
};
