#pragma once
// The dialog in which the user chooses the tags of a task (the content of
// DialogUtil::showTagSelectDialog): every tag, those of the selection marked, toggled by a
// click. From the same rows tags are added, renamed, recoloured and deleted (a long press,
// a right click or the menu key deletes). The selection is matched by tagIndexId, so an
// entry may be an older copy of the tag that the row shows.
#include "db/live_query.h"
#include "db/rows.h"

#include <QAbstractButton>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>

class DatabaseProvider;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// One tag of the picker: colour dot, title and the edit button.
class TagPickerRow : public QWidget {
    Q_OBJECT
public:
    explicit TagPickerRow(QWidget *parent = nullptr);
    void setTag(const Tag &tag, bool selected);

    const Tag &tag() const { return m_tag; }
    bool isSelected() const { return m_selected; }
    QToolButton *editButton() const { return m_edit; }
    // Colours as painted.
    QColor titleColor() const;
    QColor editColor() const;

    std::function<void()> onTap;
    std::function<void()> onLongPress;
    std::function<void()> onEdit;

    QSize sizeHint() const override { return QSize(260, 44); }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyStyle();

    Tag m_tag;
    bool m_selected = false;
    bool m_held = false; // the long press fired: the release is not a click
    QToolButton *m_edit = nullptr;
    QTimer m_hold;
};

class TagPicker : public QWidget {
    Q_OBJECT
public:
    using Confirm = std::function<void(const QList<Tag> &)>;
    using Cancel = std::function<void(const QString &)>;

    TagPicker(const QList<Tag> &selection, Confirm onConfirm, Cancel onCancel, QWidget *parent = nullptr);

    const QList<Tag> &selection() const { return m_selection; }
    // Whether an entry of `selection` has the tag's tagIndexId.
    static bool ifContains(const QList<Tag> &selection, const Tag &tag);
    // The stored titles of `tags`, by tagIndexId, in order; tags that are gone or deleted
    // here are left out (what a task's links are set from after "确定").
    static QStringList storedTitles(DatabaseProvider &database, const QList<Tag> &tags);

    // The rows as shown (the tags of the latest delivery), and the one with this title.
    QList<TagPickerRow *> rows() const;
    TagPickerRow *row(const QString &title) const;
    bool hasDelivered() const { return m_delivered; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // What the rows and buttons do.
    void toggle(const Tag &tag);
    void askDelete(const Tag &tag);
    void edit(const Tag &tag);
    void add();
    void confirm();
    void cancel();

private:
    void setTags(const QList<Tag> &tags);
    void redraw();
    void closeDialog();

    QList<Tag> m_selection;
    Confirm m_onConfirm;
    Cancel m_onCancel;
    QList<Tag> m_tags;
    QList<TagPickerRow *> m_rows;
    QVBoxLayout *m_column = nullptr;
    QScrollArea *m_scroll = nullptr;
    db::Stream<Tag> m_stream;
    bool m_delivered = false;
};
