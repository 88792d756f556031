#pragma once
#include <QAbstractButton>
#include <QColor>
#include <functional>

class ChangeNotifier;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SwitchButton;

// One row of a settings page: a full-width card with an optional leading icon, its text,
// a flexible space, then an optional value and a switch, a chevron or nothing.
//
// A switch row stores the opposite of the holder's current value (`value()`), whatever
// its switch shows, on a click anywhere on the row or on the switch. Other rows run
// `onTap`. Rows take the keyboard focus and act on Space, Enter and Return.
// `refresh()` reads the value and the value text again; `follow()` does it whenever a
// holder notifies.
class SettingRow : public QAbstractButton {
    Q_OBJECT
public:
    enum class Trailing { None, Chevron, Switch };

    struct Options {
        QString text;
        QString iconName;                   // a material icon before the text; empty: none
        std::function<QString()> valueText; // drawn before the trailing control; none: no value
        QWidget *valueWidget = nullptr;     // after the value text (taken over)
        QWidget *afterText = nullptr;       // right after the text, before the space (taken over)
        QColor valueColor;                  // default: the body text colour at `valueOpacity`
        Trailing trailing = Trailing::None;
        std::function<bool()> value;        // switch rows: the holder's value now
        std::function<void(bool)> onToggle; // switch rows: called with !value()
        std::function<void()> onTap;        // other rows
        bool boldText = false;
        double textSize = 14;
        double valueOpacity = 0.6;          // of the body text colour
        int height = 52;
    };

    explicit SettingRow(Options options, QWidget *parent = nullptr);

    // A switch row showing `value()`.
    static SettingRow *switchRow(const QString &text, std::function<bool()> value,
                                 std::function<void(bool)> onToggle, QWidget *parent = nullptr);
    // A row with a value text that opens something (a choice list, a page).
    static SettingRow *valueRow(const QString &text, std::function<QString()> valueText,
                                std::function<void()> onTap, QWidget *parent = nullptr);
    // A row with a chevron that opens something.
    static SettingRow *linkRow(const QString &text, const QString &iconName, std::function<void()> onTap,
                               QWidget *parent = nullptr);

    void refresh();
    void follow(ChangeNotifier &holder);

    QLabel *textLabel() const { return m_text; }
    QLabel *valueLabel() const { return m_value; }       // nullptr without a value text
    SwitchButton *switchButton() const { return m_switch; } // nullptr unless a switch row
    QWidget *chevron() const { return m_chevron; }       // nullptr unless a chevron row
    const Options &options() const { return m_options; }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    void activate();
    void restyle(); // fonts, colours and icons of the current style

    Options m_options;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_value = nullptr;
    SwitchButton *m_switch = nullptr;
    QWidget *m_chevron = nullptr;
};

// The body of a settings page: a vertically scrolling column of sections. Each section
// starts with a bold title and lists its rows with hairline gaps (1) between them, so the
// page background shows as a line; sections are 12 apart and the column ends with a gap.
class SettingList : public QWidget {
    Q_OBJECT
public:
    explicit SettingList(QWidget *parent = nullptr, int endGap = 24);

    // A bold section title (none with an empty text), 12 below the previous section.
    QLabel *addSection(const QString &title);
    // A row of the current section (1 below the previous row of the section).
    void addRow(QWidget *row);
    void addGap(int height);
    void addWidget(QWidget *widget);

    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *column() const { return m_column; }
    // The rows added so far, in order.
    QList<SettingRow *> rows() const;
    SettingRow *row(const QString &text) const;

private:

    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QVBoxLayout *m_group = nullptr;
    int m_endGap = 24;
    bool m_started = false;
};
