#pragma once
// The search page: the search history while the field is empty, suggestions (the search
// itself and the tags whose names hold the text) while the user types, and the tasks whose
// title or notes hold the text once a search was made.
#include "db/live_query.h"
#include "db/rows.h"
#include "db/todo_with_category.h"

#include <QAbstractButton>
#include <QHash>
#include <QIcon>
#include <QListWidget>
#include <QWidget>
#include <functional>
#include <optional>

class EmptyWidget;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TodoListView;

// One past search: a clock icon and the text as typed, cut with an ellipsis where the row
// is narrower than the text. Its width never depends on the text's length.
class SearchRecordEntry : public QAbstractButton {
    Q_OBJECT
public:
    SearchRecordEntry(const QString &text, const QIcon &icon, QWidget *parent = nullptr);
    QString fullText() const { return m_text; }
    // The text drawn now: the whole text, or its beginning and "…".
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRect textRect() const;

    QString m_text;
};

// The history: the past searches, newest first; a tap searches one again.
class SearchRecord : public QWidget {
    Q_OBJECT
public:
    explicit SearchRecord(std::function<void(const QString &)> onTap, QWidget *parent = nullptr);

    const QStringList &oldSearchTexts() const { return m_oldSearchTexts; }
    QList<QAbstractButton *> entryButtons() const { return m_entries; }
    QAbstractButton *clearButton() const { return m_clear; }

    // The stored form: each entry followed by ","; the last piece is dropped when reading.
    static QStringList parse(const QString &stored);
    // The stored history after a search of `text`: it goes to the front, an equal entry is
    // taken out first, at most MaxEntries stay. The empty text and texts holding "," are
    // not recorded.
    static QString record(const QString &stored, const QString &text);
    static constexpr int MaxEntries = 10;

private:
    void rebuild();

    std::function<void(const QString &)> m_onTap;
    QStringList m_oldSearchTexts;
    QVBoxLayout *m_column = nullptr;
    QList<QAbstractButton *> m_entries;
    QAbstractButton *m_clear = nullptr;
};

// The suggestions for the typed text: first the search itself, then the matching tags.
class SearchSuggestionsWidget : public QListWidget {
    Q_OBJECT
public:
    explicit SearchSuggestionsWidget(std::function<void(const QString &)> onSearch, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QList<Tag> &tags() const { return m_tags; }
    // What a tap on this row does.
    void activate(int row);

private:
    void fill();

    std::function<void(const QString &)> m_onSearch;
    QString m_text;
    QList<Tag> m_tags;
    db::Stream<Tag> m_stream;
};

// The results of one search, live.
class SearchResult : public QWidget {
    Q_OBJECT
public:
    explicit SearchResult(QWidget *parent = nullptr);

    void setSearchText(const QString &text); // "" stops listening
    QString searchText() const { return m_searchText; }
    QLabel *countLabel() const { return m_count; }
    TodoListView *listView() const { return m_list; }
    EmptyWidget *emptyWidget() const { return m_empty; }
    bool showsEmpty() const;
    // The delivered tasks that stay: top-level tasks, and sub-tasks none of whose ancestors
    // holds the text. `read` gives a task's parent key, title and notes (none: not found).
    struct Ancestor {
        QString parentIndexId, title, content;
    };
    using AncestorReader = std::function<std::optional<Ancestor>(const QString &todoIndexId)>;
    static QList<TodoWithCategory> filter(const QList<TodoWithCategory> &items, const QString &text,
                                          const AncestorReader &read);
    // How many ancestors the last delivery looked up (each once; they are read in batches).
    int lastReadCount() const { return m_lastReads; }

signals:
    // The rows changed after a delivery.
    void delivered();

private:
    void onDelivery(const QList<TodoWithCategory> &items);

    QString m_searchText;
    db::Stream<TodoWithCategory> m_stream;
    QStackedWidget *m_stack = nullptr;
    EmptyWidget *m_empty = nullptr;
    QLabel *m_count = nullptr;
    TodoListView *m_list = nullptr;
    int m_lastReads = 0;
};

class TodoSearchPage : public QWidget {
    Q_OBJECT
public:
    enum class Face { History, Suggestions, Results };
    static QString hintText() { return QStringLiteral("搜索清单、标签、任务"); }

    explicit TodoSearchPage(bool autofocus, QWidget *parent = nullptr);

    bool autofocus() const { return m_autofocus; }
    QLineEdit *field() const { return m_field; }
    QToolButton *closeButton() const { return m_close; }
    QString searchText() const { return m_searchText; }
    Face face() const;
    SearchRecord *record() const { return m_record; }
    SearchSuggestionsWidget *suggestions() const { return m_suggestions; }
    SearchResult *results() const { return m_results; }

    // Searches `text`: the field takes it, its results show, the field gives up the focus,
    // and the text goes to the history.
    void search(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onFieldChanged();
    void rebuild();

    bool m_autofocus;
    bool m_firstFrameDone = false;
    QString m_searchText;
    QLineEdit *m_field = nullptr;
    QToolButton *m_close = nullptr;
    QStackedWidget *m_faces = nullptr;
    QWidget *m_historyHolder = nullptr;
    QScrollArea *m_historyScroll = nullptr;
    SearchRecord *m_record = nullptr;
    SearchSuggestionsWidget *m_suggestions = nullptr;
    SearchResult *m_results = nullptr;
};
