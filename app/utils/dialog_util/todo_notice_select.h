#pragma once
#include "db/todo_with_category.h"

#include <QDateTime>
#include <QList>
#include <QWidget>
#include <functional>

class QVBoxLayout;

// The reminder picker's content: "无", the presets with the task's reminders, the recently
// used custom values, "自定义", the link to the reminder setup, "取消" and "确定".
class TodoNoticeSelect : public QWidget {
    Q_OBJECT
public:
    using Done = std::function<void(const QList<qint64> &)>;

    TodoNoticeSelect(const QDateTime &dateTime, TodoNoticeType type, const QList<qint64> &values, Done onDone,
                     QWidget *parent = nullptr);

    static QList<qint64> presets(TodoNoticeType type);
    static QString recentKey(TodoNoticeType type);
    // The recently used custom values not among `current`, at most two, ascending.
    static QList<qint64> readRecent(TodoNoticeType type, const QList<qint64> &current);
    // Puts `value` first in the stored list of `key`, without its earlier copies, keeping ten.
    static void saveTime(const QString &key, qint64 value);

    QDateTime dateTime() const { return m_dateTime; }
    TodoNoticeType type() const { return m_type; }
    const QList<TodoNotice> &noticeDates() const { return m_main; }
    const QList<TodoNotice> &recentlyUsedNotices() const { return m_recent; }
    bool noneChosen() const;

    // Row taps: an entry of the main (recent) list, and "无".
    void toggleMain(int index);
    void toggleRecent(int index);
    void clearAll();
    // What the custom pickers hand back.
    void onCustomNotice(const TodoNotice &notice);
    // "确定": the chosen values of the main list, then of the recent list, each once.
    QList<qint64> chosenValues() const;
    void confirm();

private:
    void rebuild();
    void saveCustomNotice(qint64 value);

    QDateTime m_dateTime;
    TodoNoticeType m_type;
    QList<qint64> m_values;
    Done m_onDone;
    QList<TodoNotice> m_main;
    QList<TodoNotice> m_recent;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowLayout = nullptr;
};
