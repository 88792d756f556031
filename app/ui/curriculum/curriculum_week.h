#pragma once
#include "db/rows.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>

class QKeyEvent;
class QScrollArea;
class CurriculumWeekBody;
class CurriculumWeekHeader;

// One cell run of a day column: first and last section (0-based, inclusive), the text and
// the course name (both empty for an empty run).
struct CurriculumRowInfo {
    int first = 0;
    int last = 0;
    QString text;
    QString name;
    bool course = false;
    bool isCourse() const { return course; }
};

// One teaching week of a semester, painted: the header with the seven days and their
// dates, the left column of sections with their class times, and the week's courses as
// coloured blocks. A tap on an empty cell marks it; a vertical drag in the same day
// marks more (and unmarks on the way back); releasing the drag opens the course editor.
// A press on a course opens its details.
//
// From the keyboard (the scrolling area takes the focus): the arrow keys move a ring over
// the cells (a course is one cell); Space acts as a tap there (a course opens, an empty
// cell is marked); Shift with Up or Down marks on in the same day as the drag does (and
// unmarks on the way back); Return or Enter opens a course, or on an empty cell opens the
// course editor with the marked cells, or with this cell when it is not marked; Esc drops
// the marks.
class CurriculumWeek : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLeftWidth = 40;
    static constexpr int kRowHeight = 80;
    static constexpr int kHeaderHeight = 48;
    static constexpr QRgb kGrey = 0x809E9E9E;

    explicit CurriculumWeek(QWidget *parent = nullptr);

    // New inputs: the header labels are computed again and the courses loaded.
    void setInputs(const QList<TSerial> &periods, const QString &firstWeekDate, const TSemester &semester, int week);
    // Reads the week's courses again (the colour map starts over).
    void getCurriculum();

    // ---- what is shown ----
    QStringList headerLabels() const { return m_labels; } // "月", then Monday..Sunday as MM/dd
    QString monthText() const { return m_month; }
    int week() const { return m_week; }
    int maxSerial() const;
    const QList<TSubject> &courses() const { return m_courses; }
    QList<CurriculumRowInfo> runsOf(int weekday) const;
    // The colour of a course name as drawn; invalid when the name is not shown.
    QColor colorOf(const QString &name) const { return m_colors.value(name); }
    // The cell of a run in the scrolling area's coordinates.
    QRect runRect(int weekday, const CurriculumRowInfo &run) const;
    // The text of a section's cell in the left column ("1\n08:00\n08:45" or "1").
    QString sectionText(int section) const;

    // ---- selection ----
    std::optional<int> selectedWeekday() const { return m_selWeekday; }
    QList<int> selectedSections() const { return m_selSections; }
    // The cell (weekday 1..7, section) at a point of the scrolling area; none on the left
    // column, outside the seven columns and below the last section.
    std::optional<QPair<int, int>> tapGrid(const QPoint &p) const;

    // ---- keyboard ----
    // The cell under the ring: weekday 1..7 and section from 0.
    QPair<int, int> cursor() const { return {m_cursorDay, m_cursorSection}; }
    // `reveal` scrolls the grid to the ring.
    void setCursor(int weekday, int section, bool reveal = true);
    // The run drawn at the ring (a course's whole block, or one empty cell).
    std::optional<CurriculumRowInfo> cursorRun() const;

    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *body() const;

    static QList<QRgb> palette();

signals:
    // After a course page or the editor closed.
    void coursesChanged();

private:
    friend class CurriculumWeekBody;
    void computeLabels();
    void layoutRuns();
    void clearSelection();
    // Gestures of the scrolling area.
    void tapDown(const QPoint &p);
    void tapUp(const QPoint &p);
    void dragUpdate(const QPoint &p);
    void pushToAdd();
    // A course of the week at a cell opens its details; false when none lies there.
    bool openCourseAt(int weekday, int section);
    void markCell(int weekday, int section);
    void extendMark(int weekday, int section);
    bool keyPress(QKeyEvent *event);
    void moveCursor(int days, int sections);

    QList<TSerial> m_periods;
    QString m_firstWeek;
    TSemester m_semester{};
    int m_week = 0;
    QStringList m_labels;
    QString m_month;
    QList<TSubject> m_courses;
    QHash<QString, QColor> m_colors;
    QList<QList<CurriculumRowInfo>> m_runs; // index weekday - 1
    std::optional<int> m_selWeekday;
    QList<int> m_selSections;
    int m_cursorDay = 1;
    int m_cursorSection = 0;
    bool m_keyScroll = false; // the grid scrolls to the ring: the marks stay

    CurriculumWeekHeader *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    CurriculumWeekBody *m_body = nullptr;
};
