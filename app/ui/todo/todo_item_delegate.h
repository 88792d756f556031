#pragma once
// Paints the task rows of a TodoListModel: the rows of the list and tag views, the
// date-mode rows and the sub-task rows of the detail page, nested rows included, and
// answers their clicks (the box completes or reopens, the arrow folds, "more" opens the
// row menu, anywhere else selects the task). Entries of other kinds go to a hook that the
// page owning the list fills.
#include "todo_list_model.h"
#include "ui/todo/task_row_painting.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;
class QMenu;

// What one row paints, worked out for a width; tests read it.
struct TodoRowPaint {
    bool task = false;
    bool leaving = false;
    double indent = 0;
    double opacity = 1;        // the fade of nested rows
    double contentOpacity = 1; // 0.3 for a completed task
    bool highlighted = false;  // the selected task
    QColor background;
    bool checked = false;
    QColor checkFill;
    QColor tickColor;
    bool simple = false;
    QStringList titleLines;
    bool strike = false;
    QStringList contentLines;
    QStringList chips;
    QList<QColor> chipColors;
    QList<QRect> chipRects;
    bool hasInfo = false;
    QString dateText; // the info line's date, or the simple row's day text
    QColor dateColor;
    QStringList marks; // "sub", "notice", "repeat"
    QString sideText;  // the list title (a tag shown) or the root list (date modes)
    QColor sideColor;
    bool hasArrow = false;
    QString arrowName;
    bool hasMore = false;
    QRect checkRect, textRect, arrowRect, moreRect, sideRect, dateRect;
    int titleTop = 0, contentTop = 0, infoTop = 0;
    int height = 0;
};

class TodoItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Hit = TaskRowPainting::RowHit;

    // The page's rows of other kinds (headers, chips, spaces).
    struct OtherRows {
        std::function<QSize(const QStyleOptionViewItem &, const TodoListModel::Entry &)> sizeHint;
        std::function<void(QPainter *, const QStyleOptionViewItem &, const TodoListModel::Entry &)> paint;
        // True when it took the event.
        std::function<bool(QEvent *, const QStyleOptionViewItem &, const TodoListModel::Entry &)> event;
    };

    explicit TodoItemDelegate(QObject *parent = nullptr);

    void setOtherRows(OtherRows rows) { m_other = std::move(rows); }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The row laid out in option.rect (its width; its top is option.rect.top()).
    TodoRowPaint describe(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    Hit hitTest(const QStyleOptionViewItem &option, const QModelIndex &index, const QPoint &pos) const;
    // The exact height of a task row at this width (text laid out).
    int exactHeight(const QModelIndex &index, int width) const;

    // The row actions, also used by the view's keys.
    static void toggleComplete(const QModelIndex &index);
    static void openDetail(const QModelIndex &index);
    static void toggleExpanded(const QModelIndex &index);
    // Opens the row menu under `anchor` (view coordinates) and answers it.
    static QMenu *openMenu(QAbstractItemView *view, const QModelIndex &index, const QPoint &anchor);

    // Settings or selection changed: every height is worked out again.
    void invalidate();

    // The lines of `text` in `width`, at most maxLines (0: no limit), the last one cut
    // with an ellipsis when text is left over. Line breaks in the text are kept.
    static QStringList layoutLines(const QString &text, const QFont &font, int width, int maxLines);
    // The importance colours (0 grey, 1 0xFFFFC14D, 2 0xFFFF4D4D); other values are clamped.
    static QColor importanceColor(qint64 importantLevel);

    static constexpr int CheckBox = 18;
    static constexpr int ControlSize = 40;

private:
    struct Cached {
        int width = 0;
        quint64 revision = 0;
        size_t signature = 0;
        int height = 0;
    };
    // What the estimate reads, taken once per settings revision.
    struct Metrics {
        quint64 revision = 0;
        bool simple = false;
        bool showContent = true;
        int titleLines = 2;
        int contentLines = 3;
        bool tagSelected = false;
        int titleAvg = 8, titleEm = 16, titleLine = 20;
        int contentAvg = 7, contentEm = 14, contentLine = 18;
    };
    const Metrics &metrics() const;
    int estimateHeight(const TodoListModel::Entry &e, const TodoListModel &model, int width) const;
    size_t signatureOf(const TodoListModel::Entry &e) const;

    OtherRows m_other;
    quint64 m_revision = 1;
    mutable QHash<QString, Cached> m_heights;
    mutable Metrics m_metrics;
};
