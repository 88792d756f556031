#include "todo_image_section.h"

#include "provider/database_provider.h"
#include "responsive.h"
#include "ui/app/app_style.h"
#include "ui/common/focus_ring.h"
#include "ui/common/svg_icon.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/network_image_loader.h"
#include "utils/toast_util.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyleHints>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The preview's largest side in pixels, and also the dialog's maximum width.
constexpr int kPreviewMax = 500;

// Returns a copy of c with only its alpha replaced; c is taken by value, so the caller's colour is
// untouched.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

// ---- one picture ----

TodoImageView::TodoImageView(const QString &url, bool fill, QWidget *parent)
    : QWidget(parent), m_url(url), m_fill(fill)
{
    // Fill mode is a grid cell that takes focus and taps; fit mode is the preview, held at 120 ×
    // 120 until a result arrives.
    setObjectName(fill ? QStringLiteral("TodoImageCell") : QStringLiteral("TodoImagePreview"));
    setCursor(fill ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (fill) {
        // A cell is reached with Tab: Space or Enter previews it, the menu key or Shift+F10
        // offers its menu.
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(QStringLiteral("预览图片"));
        setAccessibleName(QStringLiteral("图片"));
    }
    // The spinner's angle runs from 0 to 360 each second and loops without end (loop count -1);
    // each step repaints, and setImage stops it once any result comes.
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_spin->start();
    if (!fill)
        setFixedSize(120, 120);
    // After the platform's press-and-hold interval the timer sets m_held and fires onLongPress, so
    // the release that follows is not also taken as a tap.
    m_hold.setSingleShot(true);
    m_hold.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_hold, &QTimer::timeout, this, [this] {
        m_held = true;
        if (onLongPress)
            onLongPress();
    });
}

void TodoImageView::load()
{
    // Sizes are asked for in device pixels: a 100 × 100 cell at ratio 2 asks for 200 × 200.
    const qreal dpr = devicePixelRatioF();
    const QSize want = m_fill ? size() * dpr : m_maxSize * dpr;
    // Skips an empty size (a cell not laid out yet) and any size that fits inside the one already
    // requested, so shrinking or an equal resize starts no new load.
    if (want.isEmpty() || (m_requested.isValid() && want.width() <= m_requested.width()
                           && want.height() <= m_requested.height()))
        return;
    // A cell that grows asks again for the larger size; the old picture stays meanwhile.
    m_requested = want;
    // The loader may answer after the view is gone; the guarded pointer turns that late answer
    // into nothing.
    QPointer<TodoImageView> self(this);
    NetworkImageLoader::load(
        QUrl(m_url), this,
        [self](const QImage &image) {
            if (self)
                self->setImage(image);
        },
        want, m_fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
}

void TodoImageView::setImage(const QImage &image)
{
    if (image.isNull() && m_state == State::Image)
        return; // a larger copy failed: keep the one shown
    m_spin->stop();
    m_image = image;
    m_state = image.isNull() ? State::Error : State::Image;
    // In fit mode the widget takes the picture's logical size: a 1000 × 600 image of ratio 1 on a
    // ratio-2 screen shows as 500 × 300, and anything larger than m_maxSize is scaled down with
    // its aspect kept; an error shows at 120 × 120.
    if (!m_fill) {
        QSize shown = m_state == State::Image ? image.size() / image.devicePixelRatio() / devicePixelRatioF()
                                              : QSize(120, 120);
        if (shown.width() > m_maxSize.width() || shown.height() > m_maxSize.height())
            shown = shown.scaled(m_maxSize, Qt::KeepAspectRatio);
        // Keeps the widget at least one pixel each way, even when the division rounds a tiny
        // picture to zero.
        setFixedSize(shown.expandedTo(QSize(1, 1)));
    }
    update();
}

void TodoImageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only cells load on resize, once they have a size; a preview loads when openPreview calls
    // load().
    if (m_fill)
        load();
}

void TodoImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const ThemeData &t = AppStyle::theme();
    const QRectF box = QRectF(rect());
    if (m_state == State::Image) {
        // The picture is clipped to the same 4-pixel rounded corners that the frame draws.
        QPainterPath clip;
        clip.addRoundedRect(box, 4, 4);
        p.save();
        p.setClipPath(clip);
        if (m_fill) {
            // Cropped to fill the square.
            const QSizeF s = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            // Centred crop: a 200 × 100 image in a 120 × 120 cell scales to 240 × 120 and is drawn
            // at x = -60, so its middle part shows.
            p.drawImage(QRectF(QPointF((box.width() - s.width()) / 2, (box.height() - s.height()) / 2), s), m_image);
        } else {
            p.drawImage(box, m_image);
        }
        p.restore();
    } else if (m_state == State::Error) {
        // The error icon is at most 32 pixels, smaller in a smaller widget, and centred.
        const int s = std::min(32, std::min(width(), height()));
        p.drawPixmap((width() - s) / 2, (height() - s) / 2,
                     SvgIcon::material(QStringLiteral("error"), t.iconColor, s, devicePixelRatioF()));
    } else {
        // A small spinner.
        const double r = std::min(10.0, std::min(width(), height()) / 2.0 - 2);
        // QPainter takes angles in sixteenths of a degree; the 270-degree arc starts at minus the
        // animation's angle, so it turns clockwise as the value grows.
        p.setPen(QPen(t.secondary, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(width() / 2.0 - r, height() / 2.0 - r, 2 * r, 2 * r), -m_spin->currentValue().toInt() * 16,
                  270 * 16);
    }
    if (m_fill) {
        // The frame: 2 wide, the theme's secondary colour.
        p.setPen(QPen(t.secondary, 2));
        p.setBrush(Qt::NoBrush);
        // Inset by 1 because the 2-wide pen is centred on the path and would otherwise be cut at
        // the edges.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
        if (hasFocus())
            FocusRing::paint(p, box.adjusted(3, 3, -3, -3), 3, t.primary);
    }
}

void TodoImageView::keyPressEvent(QKeyEvent *event)
{
    // Only cells handle these keys; a preview passes every key on.
    if (m_fill && FocusRing::isPressKey(event)) {
        event->accept();
        if (onTap)
            onTap();
        return;
    }
    if (m_fill && FocusRing::isMenuKey(event)) {
        event->accept();
        // Stops a timer left running by a mouse press, so the menu is not offered a second time.
        m_hold.stop();
        if (onLongPress)
            onLongPress();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TodoImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_held = false;
        m_hold.start();
    }
    QWidget::mousePressEvent(event);
}

void TodoImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A timer that is no longer running either fired or was stopped by a menu; either way this
    // release ends a long press, not a tap.
    const bool wasHeld = m_held || !m_hold.isActive();
    m_hold.stop();
    m_held = false;
    // A release outside the widget cancels the tap, as buttons do.
    if (wasHeld || !rect().contains(event->position().toPoint()))
        return;
    if (onTap)
        onTap();
}

void TodoImageView::contextMenuEvent(QContextMenuEvent *event)
{
    // A right click, or the menu key, is the long press.
    event->accept();
    // Stops the timer of a left press still held, so it does not open the menu again.
    m_hold.stop();
    if (onLongPress)
        onLongPress();
}

// ---- the grid ----

TodoImageGrid::TodoImageGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TodoImageGrid"));
    // A fixed vertical policy with height-for-width makes layouts ask heightForWidth, so the grid
    // is exactly as tall as its lines of cells.
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void TodoImageGrid::setCells(const QList<TodoImageView *> &cells)
{
    // The previous cells are deleted, not reused; the caller passes newly built ones.
    qDeleteAll(m_cells);
    m_cells = cells;
    for (TodoImageView *c : m_cells) {
        c->setParent(this);
        c->show();
    }
    // The height depends on the number of cells, so the layout is told to ask again.
    updateGeometry();
    place();
}

int TodoImageGrid::heightForWidth(int width) const
{
    if (m_cells.isEmpty())
        return 0;
    // Example: width 300 gives (300 - 8) / 3 = 97 per cell; 5 cells make 2 lines, so 2 × 97 + 4 =
    // 198. max(0) keeps a very narrow grid from a negative size.
    const int cell = std::max(0, (width - (kColumns - 1) * kSpacing) / kColumns);
    const int lines = int((m_cells.size() + kColumns - 1) / kColumns);
    return lines * cell + (lines - 1) * kSpacing;
}

QSize TodoImageGrid::sizeHint() const
{
    // Before the first layout the width is 0, so the hint assumes 300.
    const int w = width() > 0 ? width() : 300;
    return QSize(w, heightForWidth(w));
}

void TodoImageGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void TodoImageGrid::place()
{
    // The same cell size as heightForWidth, so the cells fill exactly the height it gave; cell i
    // sits at line i / 3 and column i % 3.
    const int cell = std::max(0, (width() - (kColumns - 1) * kSpacing) / kColumns);
    for (int i = 0; i < m_cells.size(); ++i) {
        const int line = i / kColumns, column = i % kColumns;
        m_cells.at(i)->setGeometry(column * (cell + kSpacing), line * (cell + kSpacing), cell, cell);
    }
}

// ---- the section ----

TodoImageSection::TodoImageSection(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TodoImageSection"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    m_add = new QPushButton(QStringLiteral("添加图片"), this);
    m_add->setObjectName(QStringLiteral("AddImageButton"));
    m_add->setFlat(true);
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setIconSize(QSize(20, 20));
    AppStyle::follow(m_add, [this] {
        const ThemeData &t = AppStyle::theme();
        // The text and the icon share the body text colour at 60% opacity; the style sheet gets it
        // as rgba with the 0–255 alpha.
        const QColor c = withAlpha(t.bodyTextColor, 0.6);
        m_add->setFont(AppStyle::font(14));
        m_add->setIcon(SvgIcon::materialIcon(QStringLiteral("image"), c, 20));
        m_add->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;padding:6px 0;"
                                            "text-align:left;color:rgba(%1,%2,%3,%4);}")
                                 .arg(c.red())
                                 .arg(c.green())
                                 .arg(c.blue())
                                 .arg(c.alpha()));
    });
    connect(m_add, &QPushButton::clicked, this, [this] { addImages(); });
    auto *row = new QHBoxLayout;
    row->addWidget(m_add);
    row->addStretch(1);
    v->addLayout(row);
    m_grid = new TodoImageGrid(this);
    v->addWidget(m_grid);
    v->addStretch(1);
}

void TodoImageSection::setTodo(const QString &todoIndexId, const QString &subImagesText)
{
    m_todoIndexId = todoIndexId;
    const QStringList urls = parseSubImages(subImagesText);
    // Skipping an unchanged list keeps loaded pictures and the focus across deliveries;
    // m_todoIndexId is still updated first, so a later removal targets the task now set.
    if (urls == m_urls && m_grid->cells().size() == urls.size())
        return;
    m_urls = urls;
    QList<TodoImageView *> cells;
    for (const QString &url : urls) {
        auto *cell = new TodoImageView(url, true);
        // Each cell's callbacks capture its own address by value.
        cell->onTap = [this, url] { openPreview(url); };
        cell->onLongPress = [this, url] { showMenu(url); };
        cells << cell;
    }
    m_grid->setCells(cells);
    // Tab goes from "添加图片" through the cells in order.
    QWidget *previous = m_add;
    for (int i = 0; i < cells.size(); ++i) {
        cells.at(i)->setAccessibleName(QStringLiteral("图片 %1").arg(i + 1));
        QWidget::setTabOrder(previous, cells.at(i));
        previous = cells.at(i);
    }
}

void TodoImageSection::addImages()
{
    if (Responsive::isMobile())
        return; // picking and uploading pictures are a phone's
    ToastUtil::showWarning(pcUnsupportedText());
}

void TodoImageSection::openPreview(const QString &url)
{
    // The picture fitted inside 500 × 500 (and inside the window); a click outside or Esc closes.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("TodoImageDialog"));
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    auto *view = new TodoImageView(url, false, content);
    // Example: a 400 × 300 window bounds the limit to 320 × 252; max(1) keeps a tiny window from
    // giving a zero limit.
    QSize limit(kPreviewMax, kPreviewMax);
    if (const QWidget *w = window())
        limit = limit.boundedTo(QSize(std::max(1, w->width() - 80), std::max(1, w->height() - 48)));
    view->setMaxSize(limit);
    v->addWidget(view, 0, Qt::AlignCenter);
    DialogRoute::Options o;
    o.barrierDismissible = true;
    o.maxWidth = kPreviewMax;
    o.radius = 4;
    DialogRoute::open(this, content, o);
    // Loading comes after setMaxSize, since load asks for m_maxSize in device pixels.
    view->load();
}

void TodoImageSection::showMenu(const QString &url)
{
    // The task is the one the menu was opened for, even when the page shows another by now.
    QPointer<TodoImageSection> self(this);
    const QString key = m_todoIndexId;
    // Index 0 saves and 1 deletes; any other index does nothing, and a section already gone
    // ignores the choice.
    DialogUtil::showBottomSingleSelectDialog(this, {QStringLiteral("保存到图库"), QStringLiteral("删除")},
                                             [self, key, url](int index) {
                                                 if (!self)
                                                     return;
                                                 if (index == 0)
                                                     self->saveToGallery(url);
                                                 else if (index == 1)
                                                     self->removeImage(key, url);
                                             });
}

void TodoImageSection::saveToGallery(const QString &)
{
    if (Responsive::isMobile())
        return; // saving to the gallery is a phone's
    ToastUtil::showWarning(pcUnsupportedText());
}

void TodoImageSection::removeImage(const QString &todoIndexId, const QString &url)
{
    // An empty key means no task was set, so nothing is written.
    if (todoIndexId.isEmpty())
        return;
    removeStoredImage(DatabaseProvider::current(), todoIndexId, url);
}

QStringList TodoImageSection::parseSubImages(const QString &text)
{
    QStringList urls;
    // Text that is not valid JSON gives a document that is not an array, so it reads as an empty
    // list.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return urls;
    for (const QJsonValue &v : doc.array())
        if (v.isString())
            urls << v.toString();
    return urls;
}

QString TodoImageSection::encodeSubImages(const QStringList &urls)
{
    // Compact JSON without spaces, e.g. ["a","b"].
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(urls)).toJson(QJsonDocument::Compact));
}

bool TodoImageSection::removeStoredImage(DatabaseProvider &database, const QString &todoIndexId, const QString &url)
{
    // The stored list decides, not the one last shown: a picture added or removed meanwhile
    // stays as it was stored.
    const QList<Todo> stored = database.todosWithIndexId(todoIndexId);
    // Writes nothing and returns false only when a stored task was read, its syncState is not -1,
    // and its list no longer holds url; otherwise the update goes on.
    if (!stored.isEmpty() && stored.first().syncState != -1
        && !parseSubImages(stored.first().subImages).contains(url))
        return false;
    // The callback parses again from the task as updateStoredTodo passes it and removes only the
    // first match; when url is absent the list is written back re-encoded but unchanged.
    return database.updateStoredTodo(todoIndexId, [url](Todo &t) {
        QStringList urls = parseSubImages(t.subImages);
        const qsizetype at = urls.indexOf(url);
        if (at >= 0)
            urls.removeAt(at);
        t.subImages = encodeSubImages(urls);
    });
}
