#pragma once
#include "db/todo_with_category.h"

#include <QHash>
#include <QLabel>
#include <optional>

class DatabaseProvider;

// The list name in a task row: the list of the task's top-most ancestor, or the inbox
// name when there is none. Size 12, the theme's secondary colour; a title too long for
// the room fades out at its end.
class GodCategoryWidget : public QLabel {
    Q_OBJECT
public:
    explicit GodCategoryWidget(const TodoWithCategory &item, QWidget *parent = nullptr);

    // The list of the top-most ancestor: up the parent keys while the parent is found;
    // the list of the last item reached. Parent chains come from synced data and can
    // loop: a walk that comes back to a task it passed answers the task's own list.
    static std::optional<Category> getGodCategory(DatabaseProvider &database, const TodoWithCategory &item);

    // A live task's light row as the walk up a chain reads it: its parent key and its list
    // key (none: NULL, which joins no list).
    struct ChainNode {
        QString parentKey;
        std::optional<QString> categoryKey;
    };
    // Task key -> the first live row with that key (by id), or nothing when there is none.
    using ChainNodes = QHash<QString, std::optional<ChainNode>>;

    // The same answer for many items at once, by task key: the parents are read one level
    // at a time (a bound IN list per level) and the top lists in one read. Rows the caller
    // has already read this way are handed in `known` and not read again.
    static QHash<QString, std::optional<Category>> getGodCategories(DatabaseProvider &database,
                                                                   const QList<const TodoWithCategory *> &items,
                                                                   ChainNodes known = {});

    QString shownTitle() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_title;
};
