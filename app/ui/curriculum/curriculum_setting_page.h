#pragma once
#include "db/rows.h"

#include <QWidget>
#include <optional>

class CurriculumBar;
class CurriculumListRow;

// The timetable's settings over a translucent dark backdrop: the active semester, the
// current teaching week (which can be moved) and the sections with their class times.
class CurriculumSettingPage : public QWidget {
    Q_OBJECT
public:
    explicit CurriculumSettingPage(QWidget *parent = nullptr);
    // Opens the page over the window with its translucent backdrop.
    static void open(const QWidget *context, CurriculumSettingPage *page);

    void getActiveSemester();
    std::optional<int> currentWeek() const { return m_week; }
    QString title() const;
    CurriculumListRow *row(const QString &title) const;

    void openSemesters();
    void changeCurrentWeek();
    void openTimeSettings();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<TSemester> m_semester;
    QString m_label;
    std::optional<int> m_week;
    CurriculumBar *m_bar = nullptr;
    QList<CurriculumListRow *> m_rows;
};

// How many sections a day has, and the way to their class times.
class CurriculumTimeSettingPage : public QWidget {
    Q_OBJECT
public:
    explicit CurriculumTimeSettingPage(QWidget *parent = nullptr);
    void getActiveSemester();
    CurriculumListRow *row(const QString &title) const;
    void changeMaxSerial();

private:
    std::optional<TSemester> m_semester;
    QList<CurriculumListRow *> m_rows;
};

// The class time of every section: a tap edits one, overlapping times show red, "清空"
// removes them all.
class CurriculumTimePage : public QWidget {
    Q_OBJECT
public:
    explicit CurriculumTimePage(QWidget *parent = nullptr);
    void getActiveSemester();
    void getSerialList();
    QList<CurriculumListRow *> rows() const { return m_rows; }
    // The periods that count (the newest of each section), by end step.
    const QList<TSerial> &periods() const { return m_periods; }
    // The [start, end] steps the picker opens on for section n (from 1).
    QPair<int, int> pickerStart(int section) const;
    void editSection(int section);
    void askClear();

private:
    void rebuildRows();
    std::optional<TSemester> m_semester;
    QList<TSerial> m_periods;
    QWidget *m_list = nullptr;
    QList<CurriculumListRow *> m_rows;
};

// Every semester, grouped by school year: switch the active one, create one, delete some.
class CurriculumYearPage : public QWidget {
    Q_OBJECT
public:
    explicit CurriculumYearPage(QWidget *parent = nullptr);
    void getTSemester();
    const QList<TSemester> &semesters() const { return m_semesters; }
    bool isEditing() const { return m_selection.has_value(); }
    QList<qint64> selection() const { return m_selection.value_or(QList<qint64>()); }
    // The school-year headings, top to bottom.
    QStringList headings() const;
    void toggleEdit();
    void tapCard(qint64 id);
    void tapBottom();
    QString bottomText() const;
    QString actionText() const;
    // The width of a semester card: (W - 64) / 2 for the list's width W.
    int cardWidth() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    QWidget *m_viewport = nullptr;
    QList<TSemester> m_semesters;
    std::optional<QList<qint64>> m_selection;
    QWidget *m_column = nullptr;
    class QPushButton *m_action = nullptr;
    class QPushButton *m_bottom = nullptr;
};
