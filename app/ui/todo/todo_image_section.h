#pragma once
// The pictures of a task on its detail page: the button "添加图片" and a grid of three
// square cells per line (it grows with the page, no scrolling of its own). A click opens
// the picture in a dialog (at most 500 × 500); a long press or a right click offers
// "保存到图库" and "删除" (from the keyboard: Tab to a cell, Space or Enter opens it, the
// menu key or Shift+F10 offers the menu). Adding and saving pictures are not offered on a
// desktop (a warning toast). Pictures load through NetworkImageLoader at the size they are shown.
#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

class DatabaseProvider;
class QPushButton;
class QVariantAnimation;

// One network picture: a spinner while it loads, the picture, or the error icon.
// `fill` crops it into a square cell with a frame; otherwise it is fitted inside
// `maxSize` and the widget takes the picture's size.
class TodoImageView : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Image, Error };

    TodoImageView(const QString &url, bool fill, QWidget *parent = nullptr);

    const QString &url() const { return m_url; }
    State state() const { return m_state; }
    const QImage &image() const { return m_image; }
    // Fit mode: the greatest size shown.
    void setMaxSize(const QSize &size) { m_maxSize = size; }
    // Fit mode: starts loading now (a cell starts once it has its size).
    void load();

    std::function<void()> onTap;
    std::function<void()> onLongPress;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setImage(const QImage &image);

    QString m_url;
    bool m_fill;
    State m_state = State::Loading;
    QImage m_image;
    QSize m_maxSize{500, 500};
    QSize m_requested; // the size the load asked for (device pixels)
    QVariantAnimation *m_spin = nullptr;
    QTimer m_hold;
    bool m_held = false;
};

// The grid: three columns, square cells 4 apart; its height follows its width.
class TodoImageGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 3;
    static constexpr int kSpacing = 4;

    explicit TodoImageGrid(QWidget *parent = nullptr);
    void setCells(const QList<TodoImageView *> &cells);
    const QList<TodoImageView *> &cells() const { return m_cells; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(width())); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    QList<TodoImageView *> m_cells;
};

class TodoImageSection : public QWidget {
    Q_OBJECT
public:
    explicit TodoImageSection(QWidget *parent = nullptr);

    // The task shown and its stored `subImages` text. Called on every delivery: the grid
    // is built again only when the list of addresses changed.
    void setTodo(const QString &todoIndexId, const QString &subImagesText);

    const QString &todoIndexId() const { return m_todoIndexId; }
    const QStringList &urls() const { return m_urls; }
    QPushButton *addButton() const { return m_add; }
    TodoImageGrid *grid() const { return m_grid; }

    // What the button and the cells do.
    void addImages();
    void openPreview(const QString &url);
    void showMenu(const QString &url);
    void saveToGallery(const QString &url);
    void removeImage(const QString &todoIndexId, const QString &url);

    // `subImages` read as a list of addresses: a text that is not a JSON array reads as
    // empty, entries that are not texts are skipped.
    static QStringList parseSubImages(const QString &text);
    static QString encodeSubImages(const QStringList &urls);
    // Removes the first `url` from the stored task's pictures (re-read by key) and writes
    // only `subImages`. False when nothing was written.
    static bool removeStoredImage(DatabaseProvider &database, const QString &todoIndexId, const QString &url);
    static QString pcUnsupportedText() { return QStringLiteral("PC版暂不支持该功能"); }

private:
    QString m_todoIndexId;
    QStringList m_urls;
    QPushButton *m_add = nullptr;
    TodoImageGrid *m_grid = nullptr;
};
