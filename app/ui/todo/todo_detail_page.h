#pragma once
// The page that shows and edits the selected task (TodoRunningProvider's key). It has no
// save button: each control writes its own fields of the stored task at once, and the page
// follows the task's live read, so it always shows what is stored.
#include "db/live_query.h"
#include "db/todo_with_category.h"

#include <QAbstractButton>
#include <QHash>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <optional>

class DialogRoute;
class NewTodoInputContainer;
class QLabel;
class QMenu;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class SubTodoListView;
class TodoImageSection;

// A text field that grows with its text instead of scrolling; the page scrolls.
//
// Lines break between words. A run without any place to break that is longer than a line
// could ever be (a pasted link, a pulled title of one word) is broken anywhere instead:
// breaking it between words would try every position of the run for every line it fills,
// which takes seconds for a run of 100,000 characters. The text itself stays whole.
class DetailTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    // Runs longer than this (UTF-16 units) make the field break lines anywhere.
    static constexpr int kLongestRun = 1000;

    explicit DetailTextEdit(int minHeight, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Sets the text, choosing how lines break before it is laid out.
    void setShownText(const QString &text);
    // Whether `text` holds a run without a place to break longer than kLongestRun.
    static bool hasLongRun(const QString &text);

signals:
    // The field lost the focus while its window stays: the user left it. The focus that the
    // window takes as it closes is not told.
    void focusLost();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void fit();
    static QTextOption::WrapMode wrapFor(const QString &text);
    void chooseWrap(const QString &text);
    int m_minHeight;
    int m_lastHeight = -1;
};

// A button that paints itself: the completion box, the chips of the page.
class DetailPaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter &, const QRect &, const DetailPaintedButton *)>;
    DetailPaintedButton(QSize size, Painter painter, QWidget *parent = nullptr);
    QSize sizeHint() const override { return m_size; }
    void setFixedHint(QSize size);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QSize m_size;
    Painter m_painter;
};

class TodoDetailPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int TitleLimit = 250;
    static constexpr int ContentLimit = 15000;
    static constexpr int EmptyPictureSize = 256;

    // inputId: 1 beside a list in the root page, 4 opened from the calendar (see
    // NewTodoInputProvider).
    explicit TodoDetailPage(int inputId, QWidget *parent = nullptr);
    ~TodoDetailPage() override;

    enum class Face { Empty, Blank, Task };

    int inputId() const { return m_inputId; }
    Face face() const;
    // The key the page shows ("" for none) and the task as last delivered.
    QString shownKey() const { return m_key; }
    const std::optional<TodoWithCategory> &shownItem() const { return m_item; }
    // The picture of the empty state ("assets/icons/...").
    QString emptyPicturePath() const { return m_emptyPicture; }

    // The parts, for keyboard users' shortcuts and for tests.
    QToolButton *backButton() const { return built()->m_back; }
    QAbstractButton *titleButton() const { return built()->m_title; }
    QString barTitle() const;
    bool barTitleHasArrow() const;
    QToolButton *moreButton() const { return built()->m_more; }
    QAbstractButton *completeBox() const { return built()->m_box; }
    QAbstractButton *dateButton() const { return built()->m_date; }
    // The date text as the button draws it (cut with an ellipsis only where it does not fit).
    QString dateShownText() const;
    QAbstractButton *importanceButton() const { return built()->m_importance; }
    QLabel *repeatLabel() const { return built()->m_repeat; }
    QLabel *noticeLabel() const { return built()->m_notice; }
    QWidget *tagsArea() const { return built()->m_tags; }
    QAbstractButton *focusChip() const { return built()->m_focusChip; }
    QPlainTextEdit *titleEdit() const { return built()->m_titleEdit; }
    QPlainTextEdit *contentEdit() const { return built()->m_contentEdit; }
    // "未保存" under a text field, shown while the field holds typed text that could not be
    // stored.
    QLabel *titleUnsavedMark() const { return built()->m_titleUnsaved; }
    QLabel *contentUnsavedMark() const { return built()->m_contentUnsaved; }
    // A title (or notes) typed on a detail page that could not be stored, with the stored
    // text it was typed over: the field's stored text when the first of its refused writes
    // was tried (unknown when that could not be read).
    struct UnsavedText {
        QString text;
        std::optional<QString> typedOver;
    };
    QAbstractButton *addSubTodoButton() const { return built()->m_addSub; }
    SubTodoListView *subTodoList() const { return built()->m_subList; }
    TodoImageSection *imageSection() const { return built()->m_imageSection; }
    QLabel *createTimeLabel() const { return built()->m_createTime; }
    QLabel *completeTimeLabel() const { return built()->m_completeTime; }
    NewTodoInputContainer *inputContainer() const { return built()->m_container; }
    QString focusChipText() const;

    // The "more" menu as its button opens it (the caller owns it).
    QMenu *buildMoreMenu(QWidget *parent);

    // The actions of the controls.
    void setComplete(bool complete);
    void openDateDialog();
    void openImportanceDialog();
    void openListChooser();
    void openTagPicker();
    void openFocus();
    void addSubTodo();
    void setToVelk();
    void deleteShown();
    // Leaving the page (back arrow, Esc or a click outside of the calendar's dialog): the
    // selection moves up (to the parent, or to none) and the route stays. True only when
    // no task is selected, so the closing may go on.
    bool leave();

    // The lines of the page, from a task.
    static QString repeatLine(const Todo &todo);
    static QString noticeText(const Todo &todo);
    static QString stampText(qint64 msSinceEpoch);
    // The values of "清除" in the date dialog.
    static void clearDateFields(Todo &todo);
    // The values of a JSON list of integers; anything else reads as empty, entries of
    // another type are skipped.
    static QList<qint64> integerList(const QString &json);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Whether the page stands in a part of the window that was hidden (a tab that is not
    // the current one): it then follows the task without laying it out until shown.
    bool hiddenAway() const;
    QWidget *buildBar();
    QWidget *buildBody();
    QWidget *buildEmpty();
    // The task's face and the sub-task input over the page are built when first needed, or
    // once the first frame is on the screen: a page that opens on no task shows neither.
    void buildTaskFace();
    TodoDetailPage *built() const;
    void applyTaskStyle();
    void followSelection();
    void deliver(const QList<TodoWithCategory> &items);
    void showItem(const TodoWithCategory &item);
    void showTags(const QList<Tag> &tags);
    void applyStyle();
    void setFace(Face face);
    void onTextEdited(DetailTextEdit *edit);
    void setFieldText(DetailTextEdit *edit, const QString &text);
    // Writes the field's text to the task `key`; see unsavedTexts().
    void storeFieldText(DetailTextEdit *edit, const QString &key, const QString &text);
    // What the user typed in a title (or notes) field whose write was refused, by task key.
    // The field keeps showing it, marked "未保存", also after it loses the focus or when the
    // task is shown again, and tries again at the next edit and when it is left; the user
    // is told once until a write of it succeeds or the text is back to what is stored. It is
    // held for the database, not by the page: a page that goes (with the selection, with
    // its dialog) leaves it to the next page that shows the task. Whatever is still held
    // when the planner ends is stored where the stored field still holds the text it was
    // typed over, and nowhere else: a newer text stored since (pulled from another
    // computer) stays. A sign-out ends what is held for the account.
    static QHash<QString, UnsavedText> &unsavedTexts(bool titles);
    void showUnsavedMarks();
    void appendUpdate();
    void closeSubTodoInput();
    void clearFieldFocus();
    void watchRoute();

    int m_inputId;
    QString m_key;
    std::optional<TodoWithCategory> m_item;
    db::Stream<TodoWithCategory> m_stream;
    int m_listenId = 0;
    Face m_face = Face::Empty;
    QString m_emptyPicture;
    QString m_parentTitle;

    QStackedLayout *m_faces = nullptr;
    QWidget *m_emptyFace = nullptr;
    QWidget *m_blankFace = nullptr;
    QWidget *m_taskFace = nullptr;
    QLabel *m_emptyImage = nullptr;
    QWidget *m_bar = nullptr;
    QToolButton *m_back = nullptr;
    DetailPaintedButton *m_title = nullptr;
    QToolButton *m_more = nullptr;
    QScrollArea *m_scroll = nullptr;
    DetailPaintedButton *m_box = nullptr;
    QToolButton *m_date = nullptr;
    QToolButton *m_importance = nullptr;
    QLabel *m_repeat = nullptr;
    QLabel *m_notice = nullptr;
    QWidget *m_tags = nullptr;
    QWidget *m_focusRow = nullptr;
    DetailPaintedButton *m_focusChip = nullptr;
    DetailTextEdit *m_titleEdit = nullptr;
    DetailTextEdit *m_contentEdit = nullptr;
    QLabel *m_titleUnsaved = nullptr;
    QLabel *m_contentUnsaved = nullptr;
    QToolButton *m_addSub = nullptr;
    SubTodoListView *m_subList = nullptr;
    TodoImageSection *m_imageSection = nullptr;
    QLabel *m_createTime = nullptr;
    QWidget *m_createRow = nullptr;
    QLabel *m_completeTime = nullptr;
    QWidget *m_completeRow = nullptr;
    NewTodoInputContainer *m_container = nullptr;

    // The key each text field was loaded for: a keystroke writes to that task only.
    QString m_titleKey;
    QString m_contentKey;
    // What each field held before the change being handled: the text it was given, or the
    // last text the user's edits left in it.
    QString m_titleBefore;
    QString m_contentBefore;
    bool m_programmatic = false;
    bool m_followed = false;
    bool m_typedSinceUpload = false;
    // A delivery arrived while hidden away: shown at the next show.
    bool m_showPending = false;
    QPointer<DialogRoute> m_route;
};
