#pragma once
// The new-task input: a growing text field with hashtags, the tag suggestions above it,
// and the buttons for the date, the tags, the importance and (main input only) the list.
// NewTodoInputContainer lays it over a dimmed veil while the draft says it is open.
#include "db/rows.h"
#include "utils/event_bus.h"

#include <QPlainTextEdit>
#include <QWidget>
#include <optional>

class HashTagHighlighter;
class QFrame;
class QListWidget;
class QListWidgetItem;
class QScrollArea;
class QToolButton;

// The text field: one line at first, growing with its text; Ctrl+Return confirms, Esc
// dismisses.
class NewTodoTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NewTodoTextEdit(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int contentHeight() const;

signals:
    void confirmRequested();
    void dismissRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class NewTodoInputWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxLength = 250;
    static constexpr int SuggestionWidth = 200;

    explicit NewTodoInputWidget(int inputId, QWidget *parent = nullptr);
    ~NewTodoInputWidget() override;

    int inputId() const { return m_inputId; }
    NewTodoTextEdit *textEdit() const { return m_edit; }
    QListWidget *suggestions() const { return m_suggestions; }
    QToolButton *doneButton() const { return m_done; }
    QToolButton *dateButton() const { return m_dateButton; }
    QToolButton *dateTextButton() const { return m_dateText; }
    QToolButton *tagButton() const { return m_tagButton; }
    QToolButton *importanceButton() const { return m_importance; }
    QToolButton *listButton() const { return m_listButton; }
    QToolButton *listNameButton() const { return m_listName; }
    QString text() const;

    // The ✓ button: checks the text, then inserts the task.
    void confirm();
    // What a click on the veil does: the focus goes, the draft's flag goes down.
    void dismiss();
    // The tag button: a "#" at the end of the text (after a space).
    void appendHashTag();
    // Picks the suggested tag in this row of the suggestions.
    void pickSuggestion(int row);
    // The date dialog's "清除": the draft's dates, times, reminders and repeat rule go.
    static void clearDraftDates();
    // The list chooser's answer: the draft's list (none: the inbox).
    void setDraftList(const std::optional<Category> &list);

signals:
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The keys of the text field that work the shown suggestions; false for the others.
    bool takeSuggestionKey(QKeyEvent *event);
    void onTextChanged();
    void updateSuggestions();
    void refreshButtons();
    void applyStyle();
    void setTextProgrammatically(const std::function<void()> &edit);
    void openImportanceDialog();
    void openListChooser();
    void openDateDialog();
    bool insertNewTodoItem(const QStringList &tags);

    int m_inputId;
    NewTodoTextEdit *m_edit = nullptr;
    HashTagHighlighter *m_highlighter = nullptr;
    QListWidget *m_suggestions = nullptr;
    QFrame *m_box = nullptr;
    QScrollArea *m_buttonScroll = nullptr;
    QToolButton *m_done = nullptr;
    QToolButton *m_dateButton = nullptr;
    QToolButton *m_dateText = nullptr;
    QToolButton *m_tagButton = nullptr;
    QToolButton *m_importance = nullptr;
    QToolButton *m_listButton = nullptr;
    QToolButton *m_listName = nullptr;

    bool m_programmatic = false;
    // The word being completed: from after its "#" up to its end.
    int m_wordStart = -1;
    int m_wordEnd = -1;
    QString m_lastLookupText;
    int m_lastLookupCaret = -1;
    QList<Tag> m_suggested;
    EventBus::Subscription m_focusSub;
};

// The overlay that hosts a new-task input: while the draft's flag (ifShowTodoInput for id
// 0, ifShowSubTodoInput otherwise) is set it covers its page with a dimmed veil and lays
// the input over it; a click on the veil closes it.
class NewTodoInputContainer : public QWidget {
    Q_OBJECT
public:
    static constexpr int Margin = 16;

    explicit NewTodoInputContainer(int inputId, QWidget *parent = nullptr);

    int inputId() const { return m_input->inputId(); }
    NewTodoInputWidget *input() const { return m_input; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void follow();
    void place();

    NewTodoInputWidget *m_input = nullptr;
};
