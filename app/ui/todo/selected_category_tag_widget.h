#pragma once
// The chooser of date modes, lists and tags (the content of
// DialogUtil::showCategorySelectDialog): up to three sections of rows, each with a live
// count of the open tasks it holds. From the same rows lists and tags are added, renamed,
// recoloured, moved, folded and deleted; a long press is a right click or the menu key.
#include "db/live_query.h"
#include "db/rows.h"
#include "utils/dialog_util/dialog_util.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <optional>

class QVBoxLayout;

class QAbstractButton;

// One line of the chooser: icon, title, an optional fold button and the count. The row and
// its fold button are reached with Tab and work with Space or Enter.
class ChooserRow : public QWidget {
    Q_OBJECT
public:
    enum class Icon { Fixed, List, Tag, Add };
    struct Look {
        Icon kind = Icon::Fixed;
        QString icon;   // the material icon's name (Tag rows draw a filled circle)
        QColor color;   // the list's or tag's colour
        QString title;
        bool marked = false;
        int indent = 0;
    };

    explicit ChooserRow(const Look &look, QWidget *parent = nullptr);
    void setLook(const Look &look);

    QString title() const { return m_look.title; }
    bool isMarked() const { return m_look.marked; }
    const Look &look() const { return m_look; }
    // The count, read live; none: no count shown.
    void setCount(db::Stream<qint64> count);
    bool hasCount() const { return bool(m_count); }
    QString countText() const;
    // The fold button: shown while the list has children; the arrow by `expanded`.
    void setFold(bool visible, bool expanded);
    bool foldVisible() const { return m_foldVisible; }
    QString foldIcon() const;
    QRect foldRect() const;
    QAbstractButton *foldButton() const { return m_foldButton; }
    // Colours as painted: title, count.
    QColor titleColor() const;
    QColor countColor() const;

    std::function<void()> onTap;
    std::function<void()> onLongPress;
    std::function<void()> onFold;

    QSize sizeHint() const override { return QSize(240, 40); }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Look m_look;
    QAbstractButton *m_foldButton = nullptr;
    db::Stream<qint64> m_count;
    std::optional<qint64> m_countValue;
    bool m_foldVisible = false;
    bool m_expanded = true;
};

class SelectedCategoryTagWidget;

// The rows of the lists under one parent (none: the top level), each followed by its own
// children's list while it is unfolded. A delivery keeps the rows of lists that stay (by
// key), so that their children are not read again; folding and unfolding cross-fade.
class CategoryItemList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 300;

    CategoryItemList(SelectedCategoryTagWidget *owner, const std::optional<Category> &parent, int indent,
                     QWidget *parentWidget = nullptr);

    const QList<Category> &lists() const { return m_lists; }
    bool hasDelivered() const { return m_delivered; }

signals:
    // The number of lists this parent holds, at every delivery.
    void childCount(int count);

private:
    struct Entry {
        Category category;
        QPointer<ChooserRow> row;
        QPointer<CategoryItemList> children;
    };
    void setLists(const QList<Category> &lists);
    ChooserRow::Look lookOf(const Category &c) const;
    void wire(Entry &e);
    static void fade(QWidget *w, bool show, bool animate);

    SelectedCategoryTagWidget *m_owner;
    QHash<QString, Entry> m_entries;
    std::optional<Category> m_parent;
    int m_indent;
    QVBoxLayout *m_column = nullptr;
    db::Stream<Category> m_stream;
    QList<Category> m_lists;
    bool m_delivered = false;
};

class SelectedCategoryTagWidget : public QScrollArea {
    Q_OBJECT
public:
    using CategoryCallback = std::function<void(const std::optional<Category> &)>;

    SelectedCategoryTagWidget(const std::optional<Category> &chooseCategory, CategoryCallback onCategoryTapCallback,
                              const CategorySelectOptions &options, QWidget *parent = nullptr);

    const CategorySelectOptions &options() const { return m_options; }
    const std::optional<Category> &chooseCategory() const { return m_chooseCategory; }

    // The row with this title (the first one, top to bottom), or nullptr.
    ChooserRow *row(const QString &title) const;
    QList<ChooserRow *> rows() const;

    // What the rows do.
    void tapCategory(const std::optional<Category> &category);
    void longPressCategory(const Category &category, const std::optional<Category> &parent);
    void foldCategory(const Category &category);
    void addCategory();
    void tapTag(const Tag &tag);
    void longPressTag(const Tag &tag);
    void addTag();

    // The list editor's parent chip: whether `candidate` may become the parent of `list`
    // (neither the list itself nor one of its descendants, by the stored lists).
    static bool canBeParent(const std::optional<Category> &candidate, const Category &list);
    static QString selfParentText() { return QStringLiteral("不能将自身设置为父清单"); }

    // Puts the rows and their fold buttons in the Tab order top to bottom.
    void rechain();

private:
    void close();
    void editCategory(const Category &category, const std::optional<Category> &parent);
    void deleteCategory(const Category &category);
    void editTag(const Tag &tag);
    void deleteTag(const Tag &tag);
    void setTags(const QList<Tag> &tags);

    std::optional<Category> m_chooseCategory;
    CategoryCallback m_onCategory;
    CategorySelectOptions m_options;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_tagColumn = nullptr;
    db::Stream<Tag> m_tagStream;
    QList<Tag> m_tags;
};
