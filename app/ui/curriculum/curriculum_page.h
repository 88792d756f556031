#pragma once
#include "db/rows.h"

#include <QWidget>
#include <optional>

class CurriculumWeek;
class CurriculumWeekStrip;
class QLabel;
class QScrollArea;
class QVariantAnimation;

// The class timetable: one teaching week of the active semester as a grid of days and
// sections, a title with the week and the semester's label, a strip that folds out to
// choose another week or to say which week is the current one, and a way to the settings.
class CurriculumPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStripHeight = 100;
    static constexpr int kWeekCount = 25;

    // Opens the timetable over the page of `context`; without a stored enrolment year the
    // user first picks one (which also creates the first semester).
    static void push(const QWidget *context);
    // Moves the semester's first week so that week `current` becomes week `picked`, and stores it.
    // False when nothing was stored (no move, or the write failed: logged).
    static bool storeMovedWeek(const QString &firstWeekDate, int current, int picked);

    explicit CurriculumPage(QWidget *parent = nullptr);

    // Reads the active semester and the class periods again.
    void getActiveSemester();

    const std::optional<TSemester> &semester() const { return m_semester; }
    int shownWeek() const { return m_shownWeek; }
    int currentWeek() const { return m_currentWeek; }
    QString semesterLabel() const { return m_label; }
    // The title's first line ("第5周", "第3周(非本周)").
    QString titleText() const;
    bool isStripOpen() const { return m_stripOpen; }
    CurriculumWeek *grid() const { return m_grid; }
    QScrollArea *strip() const { return m_stripScroll; }

    void toggleStrip();
    // A tap on week n in the strip.
    void chooseWeek(int week);
    // "修改\r\n当前周".
    void changeCurrentWeek();
    void openSettings();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshHeader();
    void updateGrid(bool slide, int direction);
    void weekScrollTo();

    std::optional<TSemester> m_semester;
    QList<TSerial> m_periods;
    int m_shownWeek = 0;
    int m_currentWeek = 0;
    QString m_label;
    bool m_stripOpen = false;

    QLabel *m_title = nullptr;
    QLabel *m_arrow = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_stripBox = nullptr;
    QScrollArea *m_stripScroll = nullptr;
    CurriculumWeekStrip *m_strip = nullptr;
    QWidget *m_gridHost = nullptr;
    CurriculumWeek *m_grid = nullptr;
    QVariantAnimation *m_stripAnimation = nullptr;
    QVariantAnimation *m_scrollAnimation = nullptr;
    QVariantAnimation *m_slideAnimation = nullptr;
};
