#pragma once
#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

// A calendar for picking a day or a range of days: a month view (six week rows), a year
// view (the twelve months), a decade view (2020 - 2029) and a century view (2000 - 2099).
// With navigation allowed the header climbs month → year → decade → century and a cell of
// an upper view opens the view below it; without, a cell of any view is picked as it is
// (a month picks its first day, a year its 1 January). Dates outside the allowed span are
// shown inert; the arrows stop at its ends.
//
// The picker paints the selection mark (a circle; a band between the ends of a range) and,
// unless a cell factory is given, the cells. Factory cells lie over the mark and let the
// clicks through.
class CalendarPicker : public QWidget {
    Q_OBJECT
public:
    enum class View { Month, Year, Decade, Century };
    Q_ENUM(View)
    enum class SelectionMode { Single, Range };

    // Builds the widget that shows one cell: the cell's date (the first day of its month,
    // year or decade in the upper views), its place in the grid, and the view shown.
    using CellFactory = std::function<QWidget *(const QDate &date, const QRect &rect, View view)>;

    static const QDate kMinDate; // 1970-01-01
    static const QDate kMaxDate; // 2038-01-01

    explicit CalendarPicker(QWidget *parent = nullptr);

    void setSelectionMode(SelectionMode mode);
    SelectionMode selectionMode() const { return m_mode; }
    void setAllowNavigation(bool allow);
    bool allowNavigation() const { return m_allowNavigation; }
    // 1 Monday .. 7 Sunday.
    void setFirstDayOfWeek(int day);
    int firstDayOfWeek() const { return m_firstDayOfWeek; }
    void setDateRange(const QDate &min, const QDate &max);
    QDate minDate() const { return m_min; }
    QDate maxDate() const { return m_max; }
    void setCellFactory(CellFactory factory);
    void setHeaderAlignment(Qt::Alignment alignment);
    void setWeekdayColor(const QColor &color);

    View view() const { return m_view; }
    void setView(View view);
    // The date whose month (year, decade, century) is shown; kept inside the allowed span.
    QDate displayDate() const { return m_display; }
    void setDisplayDate(const QDate &date);

    // Single selection.
    QDate selectedDate() const { return m_start; }
    void setSelectedDate(const QDate &date);
    // Range selection: the end is null while only the start has been picked.
    QDate rangeStart() const { return m_start; }
    QDate rangeEnd() const { return m_end; }
    void setSelectedRange(const QDate &start, const QDate &end);

    // Builds the cells again (the factory's cells read state of their own).
    void refresh();

    // Where things are, for the keyboard and for tests.
    QString headerText() const;
    QList<QDate> cellDates() const;          // the dates of the cells shown, in grid order
    QRect cellRect(const QDate &date) const; // in grid() coordinates; null when not shown
    bool isCellEnabled(const QDate &date) const;
    QWidget *grid() const { return m_grid; }
    QWidget *cellWidget(const QDate &date) const;
    QPushButton *headerButton() const { return m_header; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *forwardButton() const { return m_forward; }
    QStringList weekdayNames() const; // in shown order
    QDate focusDate() const { return m_focus; }

    // A click on the cell of `date` (as the mouse would do it).
    void activate(const QDate &date);
    void backward();
    void forward();

signals:
    // Single: (day, null); range: (start, end or null).
    void selectionChanged(const QDate &start, const QDate &end);
    void viewChanged(CalendarPicker::View view);
    void displayDateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class CalendarGrid;
    friend class FocusMark;
    friend class WeekdayRow;
    // The arrows move the keyboard's cell; false for other keys.
    bool moveKey(const QKeyEvent *event);
    QDate periodStart(const QDate &date, View view) const;
    QDate shift(const QDate &date, View view, int steps) const;
    QDate cellEnd(const QDate &cellDate, View view) const;
    QDate cellOf(const QDate &d) const;
    bool periodAllowed(const QDate &from, const QDate &to) const;
    int columns() const;
    int rows() const;
    QList<QDate> slots_() const; // grid slots; null = empty slot
    QRect slotRect(int index) const;
    QString cellText(const QDate &date) const;
    bool cellSelected(const QDate &date) const;
    void climb();
    void rebuild();
    void updateChrome();
    void applyHeaderStyle();
    void moveFocus(int steps);
    void focusSelection();

    SelectionMode m_mode = SelectionMode::Single;
    bool m_allowNavigation = true;
    int m_firstDayOfWeek = 7;
    QDate m_min = kMinDate;
    QDate m_max = kMaxDate;
    CellFactory m_factory;
    View m_view = View::Month;
    QDate m_display;
    QDate m_start;
    QDate m_end;
    QDate m_focus;
    QColor m_weekdayColor;
    QPushButton *m_header = nullptr;
    bool m_headerCentred = false;
    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
    QWidget *m_weekdays = nullptr;
    QWidget *m_grid = nullptr;
    QWidget *m_focusMark = nullptr;
    QList<QPair<QDate, QPointer<QWidget>>> m_cells;
};
