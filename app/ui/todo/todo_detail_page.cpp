#include "todo_detail_page.h"

#include "generated/l10n.h"
#include "new_todo_input_widget.h"
#include "provider/database_provider.h"
#include "provider/global_setting_provider.h"
#include "provider/new_todo_input_provider.h"
#include "provider/page_index_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/todo_running_provider.h"
#include "sync/sync_todo.h"
#include "todo_item_delegate.h"
#include "tag_picker.h"
#include "todo_image_section.h"
#include "todo_list_view.h"
#include "todo_tag_widget.h"
#include "ui/app/app_style.h"
#include "ui/common/app_menu.h"
#include "ui/common/empty_widget.h"
#include "ui/common/focus_ring.h"
#include "ui/common/svg_icon.h"
#include "utils/dialog_util/date_time_select_entity.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/event_bus.h"
#include "utils/first_screen.h"
#include "utils/events.h"
#include "utils/media_util.h"
#include "utils/my_time_util.h"
#include "utils/page_util.h"
#include "utils/string_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/text_limit.h"
#include "utils/toast_util.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace {

using UnsavedTexts = QHash<QString, TodoDetailPage::UnsavedText>;

QString &fieldOf(Todo &t, bool isTitle)
{
    // Returns a reference, so one lambda can both read and write either field.
    return isTitle ? t.title : t.content;
}

// Writes `text` as the title (or notes) of the stored task `key` for a field of the page,
// and keeps it in `unsaved` when the write is refused; see TodoDetailPage::unsavedTexts.
void storeTypedText(DatabaseProvider &database, UnsavedTexts &unsaved, bool isTitle, const QString &key,
                    const QString &text)
{
    // An entry for the key means an earlier keystroke's write was refused and its text is still
    // held.
    const bool refusedBefore = unsaved.contains(key);
    if (refusedBefore) {
        // Typed back to what is stored: nothing is left to store.
        try {
            // If the user has typed back to what is stored, the held entry is dropped without a
            // write.
            const auto now = database.getTodoWithCategoryFromTodoIndexId(key);
            if (now && (isTitle ? now->todo.title : now->todo.content) == text) {
                unsaved.remove(key);
                return;
            }
        } catch (const db::DbError &) {
            // Not read: the write below tries, and is refused or not.
        }
    }
    // Only this field of the stored task changes. A refused write is told here, once for
    // a run of refused keystrokes, not by the facade at each of them.
    const int failuresBefore = database.saveFailures();
    bool stored = false;
    // This is filled inside the updater: the value the field held just before this write replaced
    // it.
    std::optional<QString> typedOver;
    {
        // The guard lives only around this write, so the facade's own failure report is quiet for
        // this write alone.
        const DatabaseProvider::QuietFailures quiet(database);
        stored = database.updateStoredTodo(
            key,
            [isTitle, text, &typedOver](Todo &t) {
                typedOver = fieldOf(t, isTitle);
                fieldOf(t, isTitle) = text;
            },
            false, false);
    }
    if (stored) {
        // A write that succeeds ends any held text for the key, because the stored field now
        // matches the field on screen.
        unsaved.remove(key);
    } else if (database.saveFailures() != failuresBefore) {
        // The toast is shown only for the first refusal of a run. Later refusals only replace the
        // held text.
        if (!refusedBefore)
            ToastUtil::showError(DatabaseProvider::saveFailedText());
        // operator[] creates the entry on the first refusal and reuses it afterwards.
        TodoDetailPage::UnsavedText &held = unsaved[key];
        held.text = text;
        // The texts typed after the first refused write were never stored: what they all
        // replace is what was stored then.
        if (!held.typedOver)
            held.typedOver = typedOver;
    }
}

// The titles and notes that the detail pages could not store, for one database. When it
// closes, at the end of the planner, each is stored where the stored field still holds
// what it was typed over; what is not stored ends there, and the log says so. A sign-out
// ends those of the account that leaves.
class HeldTexts : public QObject {
public:
    UnsavedTexts titles;
    UnsavedTexts contents;

    // There is one instance per database. It is found as a direct child by object name and created
    // on first use, with the provider as its QObject parent, so it lives as long as the provider
    // does.
    static HeldTexts &of(DatabaseProvider &database)
    {
        const QString name = QStringLiteral("DetailUnsavedTexts");
        if (auto *held = database.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
            return *static_cast<HeldTexts *>(held);
        return *new HeldTexts(database, name);
    }

private:
    HeldTexts(DatabaseProvider &database, const QString &name) : QObject(&database)
    {
        setObjectName(name);
        // At a real close every held text is tried once more. At a sign-out's close nothing is
        // stored; signedOut then logs the texts as lost.
        connect(&database.database(), &db::AppDatabase::aboutToClose, this, [this, &database] {
            // The close that moves the file aside at a sign-out is no end: the texts go
            // with the account.
            if (!database.signingOut())
                storeAll(database);
        });
        connect(&database, &DatabaseProvider::signedOut, this, [this] {
            for (const bool isTitle : {true, false}) {
                // std::exchange empties the map first and walks the copy, so the map stays empty
                // whatever the loop does.
                const UnsavedTexts held = std::exchange(isTitle ? titles : contents, {});
                for (auto it = held.cbegin(); it != held.cend(); ++it)
                    lost(isTitle, it.key(), it.value(), QStringLiteral("its account signed out"));
            }
        });
    }

    // The log names what is lost, never what it said.
    static void lost(bool isTitle, const QString &key, const TodoDetailPage::UnsavedText &held, const QString &why)
    {
        // Only the field, the key, the reason and the character count are logged.
        qWarning().noquote() << QStringLiteral("the %1 of the task %2 typed on its detail page is not stored (%3) "
                                               "and %4 lost (%5 characters)")
                                    .arg(isTitle ? QStringLiteral("title") : QStringLiteral("notes"), key, why,
                                         isTitle ? QStringLiteral("is") : QStringLiteral("are"))
                                    .arg(held.text.size());
    }

    // Never throws: the planner ends whatever the disk does.
    void storeAll(DatabaseProvider &database)
    {
        for (const bool isTitle : {true, false}) {
            // After storeAll returns, nothing is held for either field.
            const UnsavedTexts held = std::exchange(isTitle ? titles : contents, {});
            for (auto it = held.cbegin(); it != held.cend(); ++it)
                storeAtTheEnd(database, isTitle, it.key(), it.value());
        }
    }

    // Stores `held` where the stored field still holds what it was typed over. A text
    // stored since (by the sync, from another computer) is newer than it: that one stays.
    static void storeAtTheEnd(DatabaseProvider &database, bool isTitle, const QString &key,
                              const TodoDetailPage::UnsavedText &held)
    {
        // This reason is kept when the final write returns false.
        QString why = QStringLiteral("the disk refused it");
        try {
            const QList<Todo> rows = database.todosWithIndexId(key);
            // The task counts as gone when it has no row, more than one row, or a single row whose
            // syncState is -1.
            if (rows.size() != 1 || rows.first().syncState == -1)
                return lost(isTitle, key, held, QStringLiteral("its task is gone"));
            Todo now = rows.first();
            // The stored field already matches the held text, so there is nothing to store and
            // nothing is lost.
            if (fieldOf(now, isTitle) == held.text)
                return;
            // The held text wins only over the value it replaced. For example, with typedOver "a",
            // held "abc" and a stored "xyz" from elsewhere, "xyz" stays and "abc" is logged as
            // lost.
            if (!held.typedOver || fieldOf(now, isTitle) != *held.typedOver)
                return lost(isTitle, key, held, QStringLiteral("the stored one is not the one it was typed over"));
            const DatabaseProvider::QuietFailures quiet(database);
            if (database.updateStoredTodo(
                    key, [isTitle, &held](Todo &t) { fieldOf(t, isTitle) = held.text; }, false, false))
                return;
        } catch (const db::DbError &) {
            why = QStringLiteral("its task could not be read");
        }
        lost(isTitle, key, held, why);
    }
};

QColor orFallback(const QColor &c, const QColor &fallback)
{
    return c.isValid() ? c : fallback;
}

// Draws a 1 px horizontal line. Its colour follows each theme change and falls back to light grey
// when the theme has no divider colour.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("DetailDivider"));
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    AppStyle::follow(line, [line] {
        QPalette p = line->palette();
        p.setColor(QPalette::WindowText, orFallback(AppStyle::theme().divider, QColor(0xE0, 0xE0, 0xE0)));
        line->setPalette(p);
    });
    return line;
}

// The tags, wrapped over lines; the grey tag icon when there are none. A click anywhere
// in it, or Space or Enter while it has the keyboard focus, opens the tag picker.
class TagWrap : public QWidget {
public:
    explicit TagWrap(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("DetailTags"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(pickText());
        setAccessibleName(pickText());
        m_icon = new QLabel(this);
        m_icon->setObjectName(QStringLiteral("DetailTagIcon"));
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_icon->setToolTip(pickText());
        m_icon->setAccessibleName(pickText());
        // The focus ring is attached once. setTags raises it again above chips that were added
        // later.
        m_ring = FocusRing::attach(this);
        AppStyle::follow(this, [this] {
            // The grey icon is rendered again at every theme change, at the widget's current pixel
            // ratio.
            m_icon->setPixmap(SvgIcon::material(QStringLiteral("tag"), QColor(0x9E, 0x9E, 0x9E), 20, devicePixelRatioF()));
            m_icon->setFixedSize(20, 20);
        });
    }
    void setTags(const QList<Tag> &tags)
    {
        // Nothing is rebuilt when the same tags are shown again. The one exception is a non-empty
        // list that has no chips standing for it.
        if (tags == m_shown && (!m_chips.isEmpty() || tags.isEmpty()))
            return;
        m_shown = tags;
        // The old chips are deleted at once, before the new ones are made.
        qDeleteAll(m_chips);
        m_chips.clear();
        for (const Tag &t : tags) {
            auto *chip = new TodoTagWidget(t, this);
            // Chips ignore the mouse, so a click on a chip reaches TagWrap and opens the picker
            // like a click anywhere else.
            chip->setAttribute(Qt::WA_TransparentForMouseEvents);
            chip->show();
            m_chips << chip;
        }
        m_icon->setVisible(tags.isEmpty());
        QStringList titles;
        for (const Tag &t : tags)
            titles << t.title;
        // Screen readers get the tag titles, joined with "、".
        setAccessibleDescription(titles.join(QStringLiteral("、")));
        // New child widgets stack above older ones, so the ring is raised to stay on top of the
        // chips.
        m_ring->raise();
        updateGeometry();
        place(width());
    }
    const QList<TodoTagWidget *> &chips() const { return m_chips; }
    bool hasHeightForWidth() const override { return true; }
    // The height is measured without moving any chip.
    int heightForWidth(int w) const override { return layoutHeight(w, false); }
    // Before the widget has a width, the hint is measured at 200 px.
    QSize sizeHint() const override { return QSize(200, layoutHeight(width() > 0 ? width() : 200, false)); }
    QSize minimumSizeHint() const override { return QSize(40, 24); }

protected:
    void resizeEvent(QResizeEvent *) override { place(width()); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The picker opens only on a left release inside the widget. Pressing and then dragging
        // out does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // tapOnPressKey takes Space and Enter, as the class comment says. Any key it does not take
        // goes to QWidget.
        if (!FocusRing::tapOnPressKey(event, m_onTap))
            QWidget::keyPressEvent(event);
    }

private:
    // Chips flow left to right with 6 px gaps. A chip moves to a new line when it would pass w,
    // unless it is the first on its line, and each chip is at most max(20, w) wide. For example,
    // with w = 100 and chips 60 and 50 wide and 24 tall, the second wraps to y = 30 and the height
    // is 54.
    int layoutHeight(int w, bool apply) const
    {
        if (m_chips.isEmpty()) {
            if (apply)
                m_icon->move(0, 2);
            // With no chips, the 20 px icon sits 2 px down in a 24 px line.
            return 24;
        }
        int x = 0, y = 0, row = 0;
        for (TodoTagWidget *chip : m_chips) {
            QSize s = chip->sizeHint();
            s.setWidth(std::min(s.width(), std::max(20, w)));
            if (x > 0 && x + s.width() > w) {
                x = 0;
                y += row + 6;
                row = 0;
            }
            if (apply)
                chip->setGeometry(x, y, s.width(), s.height());
            x += s.width() + 6;
            row = std::max(row, s.height());
        }
        return y + row;
    }
    void place(int w) { layoutHeight(w, true); }
    static QString pickText() { return QStringLiteral("选择标签"); }

    std::function<void()> m_onTap;
    QWidget *m_ring = nullptr;
    QLabel *m_icon = nullptr;
    QList<TodoTagWidget *> m_chips;
    QList<Tag> m_shown;
};

// The date text: one line, cut with an ellipsis where the row is narrower than the text (a
// period across years in a narrow window), instead of holding the page at the text's width.
class ElidedToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    // The minimum width is at most 40, so a long date text cannot hold the page at its full width.
    QSize minimumSizeHint() const override { return QSize(std::min(sizeHint().width(), 40), sizeHint().height()); }

    // The text as drawn. It is measured as the size hint measures it: at the width of its
    // size hint or wider the text is whole. (Measured otherwise, a text whose width has a
    // fraction that the size hint rounds down was cut although it fits.)
    QString shownText() const
    {
        const int textWidth = fontMetrics().size(Qt::TextShowMnemonic, text()).width();
        // Everything in the size hint except the text is kept as chrome. For example, a hint of
        // 130 with a 110 px text leaves 20 px; at a width of 100 the room is 80 and the text is
        // elided to fit it.
        const int room = width() - (sizeHint().width() - textWidth);
        if (textWidth <= room)
            return text();
        // A width smaller than the chrome gives a negative room, which is clamped to 0.
        return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, room));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // Only the style option's text is replaced. text() still holds the whole date.
        option.text = shownText();
        p.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

// The body of the page: a click on it (outside the controls) takes the focus from the
// text fields.
class DetailBody : public QWidget {
public:
    DetailBody(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap)) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The tap runs for every press that reaches the body, before the base class handles it.
        if (m_onTap)
            m_onTap();
        QWidget::mousePressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

QString importanceOf(int index)
{
    static const QStringList names{QStringLiteral("普通"), QStringLiteral("重要"), QStringLiteral("非常重要")};
    // value() returns an empty string for an index outside 0–2.
    return names.value(index);
}

} // namespace

// ---- the growing text field ----

DetailTextEdit::DetailTextEdit(int minHeight, QWidget *parent) : QPlainTextEdit(parent), m_minHeight(minHeight)
{
    // Both scroll bars are off. The field grows to fit its text, and the page's scroll area does
    // the scrolling.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Tab moves the focus instead of inserting a tab character, so the page's tab order runs
    // through the fields.
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // After each relayout of the document, fit brings the fixed height back in line with the line
    // count.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &DetailTextEdit::fit);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // What is typed or pasted may make a long run, or end one.
        if (document()->characterCount() > kLongestRun)
            chooseWrap(toPlainText());
        else if (wordWrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere)
            setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        fit();
    });
}

// Looks for a stretch between two line-break opportunities that is longer than kLongestRun, such
// as a long unbroken URL.
bool DetailTextEdit::hasLongRun(const QString &text)
{
    if (text.size() <= kLongestRun)
        return false;
    // QTextBoundaryFinder::Line gives the positions where the text may wrap by the Unicode
    // line-break rules.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype last = 0;
    for (qsizetype at = breaks.toNextBoundary(); at != -1; at = breaks.toNextBoundary()) {
        if (at - last > kLongestRun)
            return true;
        last = at;
    }
    // This covers the stretch after the last boundary the finder returned.
    return text.size() - last > kLongestRun;
}

QTextOption::WrapMode DetailTextEdit::wrapFor(const QString &text)
{
    // One long run switches the whole field to breaking anywhere. Otherwise words wrap, and only a
    // word wider than the line is broken.
    return hasLongRun(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

void DetailTextEdit::chooseWrap(const QString &text)
{
    const QTextOption::WrapMode mode = wrapFor(text);
    if (wordWrapMode() != mode)
        setWordWrapMode(mode);
}

void DetailTextEdit::setShownText(const QString &text)
{
    const QTextOption::WrapMode mode = wrapFor(text);
    if (wordWrapMode() != mode) {
        // The old text goes before the mode changes: laid out again in the new mode, a long
        // run of it would cost what the mode is there to save.
        clear();
        setWordWrapMode(mode);
    }
    setPlainText(text);
}

void DetailTextEdit::insertFromMimeData(const QMimeData *source)
{
    // A pasted long run is laid out breaking anywhere from the start.
    if (source && source->hasText() && hasLongRun(source->text()))
        setWordWrapMode(QTextOption::WrapAnywhere);
    QPlainTextEdit::insertFromMimeData(source);
}

// Lines are counted block by block. A block with no layout yet counts as one line. For example,
// three lines at a 24 px spacing with a document margin of 4 and no contents margins give 72 + 8 =
// 80, raised to m_minHeight if that is larger.
QSize DetailTextEdit::sizeHint() const
{
    // Plain text layouts count lines; their height is the font's line spacing.
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    const int lineHeight = QFontMetrics(font()).lineSpacing();
    const QMargins m = contentsMargins();
    const int h = int(std::ceil(lines * lineHeight + 2 * document()->documentMargin())) + m.top() + m.bottom();
    return QSize(QPlainTextEdit::sizeHint().width(), std::max(m_minHeight, h));
}

QSize DetailTextEdit::minimumSizeHint() const
{
    // The minimum height equals the hint, so the layout cannot squeeze the field below its text.
    return QSize(40, sizeHint().height());
}

void DetailTextEdit::fit()
{
    const int h = sizeHint().height();
    // The fixed height is set only when the measured height has changed since the last call.
    if (h != m_lastHeight) {
        m_lastHeight = h;
        setFixedHeight(h);
    }
    // The field is exactly as tall as its text, so a scroll offset left by cursor moves would push
    // lines out of view. The offset is put back to the top.
    verticalScrollBar()->setValue(0);
}

void DetailTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width changes where the lines wrap, and so the line count and the height.
    fit();
}

void DetailTextEdit::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A window that closes (Ctrl+Q, its close button, an ending signal: the end of the
    // planner) is hidden first and then no longer the active window, which takes the focus
    // from the field. Nobody left the field: what it holds is left to the end.
    if (!window()->isHidden())
        emit focusLost();
}

// ---- painted buttons ----

DetailPaintedButton::DetailPaintedButton(QSize size, Painter painter, QWidget *parent)
    : QAbstractButton(parent), m_size(size), m_painter(std::move(painter))
{
    // TabFocus means that clicking a painted button does not take the keyboard focus from a text
    // field.
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void DetailPaintedButton::setFixedHint(QSize size)
{
    // m_size is kept in step with the fixed size given here.
    m_size = size;
    setFixedSize(size);
    updateGeometry();
}

void DetailPaintedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The painter callback gets this button, so it can use the button's font and pixel ratio.
    if (m_painter)
        m_painter(p, rect(), this);
}

// ---- the page ----

TodoDetailPage::TodoDetailPage(int inputId, QWidget *parent) : QWidget(parent), m_inputId(inputId)
{
    setObjectName(QStringLiteral("TodoDetailPage"));
    setProperty("inputId", inputId);
    setFocusPolicy(Qt::ClickFocus);

    // Only the empty and blank faces exist at first. buildTaskFace adds the task face later.
    m_faces = new QStackedLayout(this);
    m_faces->setContentsMargins(0, 0, 0, 0);
    m_emptyFace = buildEmpty();
    m_blankFace = new QWidget(this);
    m_blankFace->setObjectName(QStringLiteral("DetailBlank"));
    m_faces->addWidget(m_emptyFace);
    m_faces->addWidget(m_blankFace);

    // Each change of the running provider is checked for a new selected key.
    connect(&ThemeWrapper::of<TodoRunningProvider>(), &ChangeNotifier::changed, this,
            &TodoDetailPage::followSelection);
    // A settings change shows the current task again; for example, openTomato decides whether the
    // focus row is visible.
    connect(&ThemeWrapper::of<GlobalSettingProvider>(), &ChangeNotifier::changed, this, [this] {
        if (m_item)
            showItem(*m_item);
    });
    AppStyle::follow(this, [this] { applyStyle(); });
    followSelection();
    // Until the first screen has shown, setFace(Face::Task) builds the task face on demand.
    FirstScreen::whenShown(this, [this] { buildTaskFace(); });
}

void TodoDetailPage::buildTaskFace()
{
    // The face is built only once, whichever path calls this first.
    if (m_taskFace)
        return;
    m_taskFace = new QWidget(this);
    m_taskFace->setObjectName(QStringLiteral("DetailTask"));
    auto *column = new QVBoxLayout(m_taskFace);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildBar());
    m_scroll = new QScrollArea(m_taskFace);
    m_scroll->setObjectName(QStringLiteral("DetailScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(buildBody());
    column->addWidget(m_scroll, 1);
    m_faces->addWidget(m_taskFace);
    // followSelection may have set m_key while m_subList did not exist yet and skipped it, so the
    // key is handed over here.
    m_subList->setParentTodoIndexId(m_key);

    // The sub-task input over the whole page.
    m_container = new NewTodoInputContainer(m_inputId, this);
    // The container covers the whole page and is raised over every face. resizeEvent keeps it the
    // page's size.
    m_container->setGeometry(rect());
    m_container->raise();
    applyTaskStyle();
}

TodoDetailPage *TodoDetailPage::built() const
{
    // The const_cast lets const accessors such as dateShownText reach widgets that exist only
    // after the build.
    auto *page = const_cast<TodoDetailPage *>(this);
    page->buildTaskFace();
    return page;
}

TodoDetailPage::~TodoDetailPage()
{
    // The listener is cancelled on the stream, which may outlive the page.
    if (m_stream && m_listenId)
        m_stream->cancel(m_listenId);
}

QWidget *TodoDetailPage::buildEmpty()
{
    auto *face = new QWidget(this);
    face->setObjectName(QStringLiteral("DetailEmpty"));
    auto *column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(face);
    bar->setObjectName(QStringLiteral("DetailEmptyBar"));
    bar->setFixedHeight(56);
    bar->setAutoFillBackground(true);
    AppStyle::follow(bar, [bar] {
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, AppStyle::theme().primary);
        bar->setPalette(p);
    });
    column->addWidget(bar);
    // The stretches of 6 and 10 place the picture above the vertical middle of the space below the
    // bar.
    column->addStretch(6);
    m_emptyImage = new QLabel(face);
    m_emptyImage->setObjectName(QStringLiteral("DetailEmptyPicture"));
    m_emptyImage->setFixedSize(EmptyPictureSize, EmptyPictureSize);
    m_emptyImage->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emptyImage, 0, Qt::AlignHCenter);
    column->addStretch(10);
    return face;
}

QWidget *TodoDetailPage::buildBar()
{
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("DetailTitleBar"));
    m_bar->setAutoFillBackground(true);
    m_bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);

    // The back button is shown only for a sub-task; showItem sets this.
    m_back = new QToolButton(m_bar);
    m_back->setObjectName(QStringLiteral("DetailBack"));
    m_back->setAutoRaise(true);
    m_back->setToolTip(QStringLiteral("返回"));
    m_back->setAccessibleName(QStringLiteral("返回"));
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QToolButton::clicked, this, [this] { leave(); });
    row->addWidget(m_back);

    m_title = new DetailPaintedButton(QSize(120, 40), [this](QPainter &p, const QRect &r, const DetailPaintedButton *b) {
        const QColor fg = orFallback(AppStyle::theme().primaryTitleColor, Qt::white);
        const bool arrow = barTitleHasArrow();
        // When the arrow is drawn, 26 px are kept for it. For example, a 200 px button elides the
        // title to 174 px.
        const int room = std::max(0, r.width() - (arrow ? 26 : 0));
        const QString shown = QFontMetrics(b->font()).elidedText(barTitle(), Qt::ElideRight, room);
        p.setFont(b->font());
        p.setPen(fg);
        const int w = QFontMetrics(b->font()).horizontalAdvance(shown);
        // The text box is exactly as wide as the elided text plus one pixel, so the arrow follows
        // 2 px after the text and not at the button's far end.
        p.drawText(QRect(r.left(), r.top(), w + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        if (arrow)
            p.drawPixmap(r.left() + w + 2, r.center().y() - 12,
                         SvgIcon::material(QStringLiteral("arrow_drop_down"), fg, 24, b->devicePixelRatioF()));
    });
    m_title->setObjectName(QStringLiteral("DetailTitle"));
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_title->setFixedHeight(40);
    // openListChooser does nothing for a sub-task, whose title is its parent's.
    connect(m_title, &QAbstractButton::clicked, this, &TodoDetailPage::openListChooser);
    // For inputId 1 the title gets an extra 12 px of space before it.
    if (m_inputId == 1)
        row->addSpacing(12);
    row->addWidget(m_title, 1);

    m_more = new QToolButton(m_bar);
    m_more->setObjectName(QStringLiteral("DetailMore"));
    m_more->setAutoRaise(true);
    m_more->setToolTip(QStringLiteral("更多"));
    m_more->setAccessibleName(QStringLiteral("更多"));
    m_more->setCursor(Qt::PointingHandCursor);
    connect(m_more, &QToolButton::clicked, this, [this] {
        QMenu *menu = buildMoreMenu(this);
        // The menu is deleted when it closes, so a new one is built for each click and pops up
        // under the button.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
    });
    row->addWidget(m_more);
    return m_bar;
}

QWidget *TodoDetailPage::buildBody()
{
    // A press on the body outside the controls takes the focus from both text fields.
    auto *body = new DetailBody([this] { clearFieldFocus(); }, this);
    body->setObjectName(QStringLiteral("DetailBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(6);

    // The first row: box, date text, importance.
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    m_box = new DetailPaintedButton(QSize(40, 40), [this](QPainter &p, const QRect &r, const DetailPaintedButton *) {
        const qint64 level = m_item ? m_item->todo.importantLevel : 0;
        // The box takes the importance colour of the stored level. With no item, level 0 is used.
        const QColor c = TodoItemDelegate::importanceColor(level);
        const int s = TodoItemDelegate::CheckBox;
        // The box is centred and shrunk by one pixel, offset by half a pixel, so the 1.6 px
        // outline lands on whole pixels.
        const QRectF box(r.center().x() - s / 2.0 + 0.5, r.center().y() - s / 2.0 + 0.5, s - 1, s - 1);
        const bool done = m_item && m_item->todo.complete;
        p.setPen(QPen(c, 1.6));
        QColor fill = c;
        // An open task gets a faint fill of alpha 40. A done task gets a full fill with a white
        // check drawn over it.
        fill.setAlpha(done ? 255 : 40);
        p.setBrush(fill);
        p.drawRoundedRect(box, 3, 3);
        if (done) {
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF a(box.left() + box.width() * 0.22, box.center().y());
            const QPointF b(box.left() + box.width() * 0.43, box.bottom() - box.height() * 0.25);
            const QPointF d(box.right() - box.width() * 0.2, box.top() + box.height() * 0.28);
            p.drawPolyline(QList<QPointF>{a, b, d});
        }
    });
    m_box->setObjectName(QStringLiteral("DetailCompleteBox"));
    // The box is checkable, so showItem can show the stored state. A click toggles the stored
    // completion, not the button's own state.
    m_box->setCheckable(true);
    m_box->setFixedSize(40, 40);
    m_box->setToolTip(QStringLiteral("完成"));
    m_box->setAccessibleName(QStringLiteral("完成"));
    connect(m_box, &QAbstractButton::clicked, this, [this] {
        if (m_item)
            setComplete(!m_item->todo.complete);
    });
    first->addWidget(m_box);
    m_date = new ElidedToolButton(body);
    m_date->setObjectName(QStringLiteral("DetailDate"));
    m_date->setAutoRaise(true);
    m_date->setCursor(Qt::PointingHandCursor);
    m_date->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_date->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_date, &QToolButton::clicked, this, &TodoDetailPage::openDateDialog);
    first->addWidget(m_date, 0);
    // The stretch keeps the date beside the box and pushes the importance button to the right
    // edge.
    first->addStretch(1);
    m_importance = new QToolButton(body);
    m_importance->setObjectName(QStringLiteral("DetailImportance"));
    m_importance->setAutoRaise(true);
    m_importance->setCursor(Qt::PointingHandCursor);
    m_importance->setIconSize(QSize(24, 24));
    m_importance->setToolTip(QStringLiteral("重要性"));
    m_importance->setAccessibleName(QStringLiteral("重要性"));
    connect(m_importance, &QToolButton::clicked, this, &TodoDetailPage::openImportanceDialog);
    first->addWidget(m_importance);
    column->addLayout(first);

    m_repeat = new QLabel(body);
    m_repeat->setObjectName(QStringLiteral("DetailRepeat"));
    // Repeat and notice lines are shown as plain text, so markup characters in them display as
    // typed.
    m_repeat->setTextFormat(Qt::PlainText);
    m_repeat->setWordWrap(true);
    column->addWidget(m_repeat);
    m_notice = new QLabel(body);
    m_notice->setObjectName(QStringLiteral("DetailNotice"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    column->addWidget(m_notice);

    m_tags = new TagWrap([this] { openTagPicker(); }, body);
    column->addWidget(m_tags);

    // showItem sets the row's visibility from openTomato.
    m_focusRow = new QWidget(body);
    auto *focusRow = new QHBoxLayout(m_focusRow);
    focusRow->setContentsMargins(0, 0, 0, 0);
    focusRow->addStretch(1);
    m_focusChip = new DetailPaintedButton(QSize(120, 30), [this](QPainter &p, const QRect &r, const DetailPaintedButton *b) {
        const ThemeData &t = AppStyle::theme();
        const QColor c = orFallback(t.primary, QColor(0x21, 0x96, 0xF3));
        p.setPen(Qt::NoPen);
        QColor bg = c;
        bg.setAlpha(40);
        p.setBrush(bg);
        // The chip is a pill: its corner radius is half its height. The icon sits 10 px in, and
        // the text runs from 30 px to 10 px before the right edge.
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2.0, r.height() / 2.0);
        p.drawPixmap(r.left() + 10, r.center().y() - 8,
                     SvgIcon::material(QStringLiteral("filter_center_focus"), c, 16, b->devicePixelRatioF()));
        p.setPen(c);
        p.setFont(b->font());
        p.drawText(r.adjusted(30, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, focusChipText());
    });
    m_focusChip->setObjectName(QStringLiteral("DetailFocusChip"));
    connect(m_focusChip, &QAbstractButton::clicked, this, &TodoDetailPage::openFocus);
    focusRow->addWidget(m_focusChip);
    column->addWidget(m_focusRow);

    column->addWidget(divider(body));
    // The title field may shrink to one line, while the notes field stays at least 100 px tall.
    m_titleEdit = new DetailTextEdit(0, body);
    m_titleEdit->setObjectName(QStringLiteral("DetailTitleEdit"));
    m_titleEdit->setPlaceholderText(QStringLiteral("准备做什么？"));
    column->addWidget(m_titleEdit);
    // Each mark is a hidden "未保存" label under its field. showUnsavedMarks shows it while the
    // field's text is held.
    auto unsavedMark = [body, column](const char *name) {
        auto *mark = new QLabel(QStringLiteral("未保存"), body);
        mark->setObjectName(QString::fromLatin1(name));
        mark->hide();
        column->addWidget(mark);
        return mark;
    };
    m_titleUnsaved = unsavedMark("DetailTitleUnsaved");
    column->addWidget(divider(body));
    m_contentEdit = new DetailTextEdit(100, body);
    m_contentEdit->setObjectName(QStringLiteral("DetailContentEdit"));
    m_contentEdit->setPlaceholderText(QStringLiteral("详情描述"));
    column->addWidget(m_contentEdit);
    m_contentUnsaved = unsavedMark("DetailContentUnsaved");
    for (DetailTextEdit *edit : {m_titleEdit, m_contentEdit}) {
        // Every change goes through onTextEdited, which ignores changes made by setFieldText.
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] { onTextEdited(edit); });
        // Leaving a field stores again what could not be stored, and uploads what was typed.
        connect(edit, &DetailTextEdit::focusLost, this, [this, edit] {
            // This is the key of the task whose text the field holds, which is not necessarily
            // m_key.
            const QString key = edit == m_titleEdit ? m_titleKey : m_contentKey;
            if (unsavedTexts(edit == m_titleEdit).contains(key))
                storeFieldText(edit, key, edit->toPlainText());
            // The upload runs on every leave, whether or not anything was typed.
            appendUpdate();
        });
    }

    column->addWidget(divider(body));
    m_addSub = new QToolButton(body);
    m_addSub->setObjectName(QStringLiteral("DetailAddSubTodo"));
    m_addSub->setText(QStringLiteral("添加子任务"));
    m_addSub->setAutoRaise(true);
    m_addSub->setCursor(Qt::PointingHandCursor);
    m_addSub->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addSub->setIconSize(QSize(20, 20));
    connect(m_addSub, &QToolButton::clicked, this, &TodoDetailPage::addSubTodo);
    column->addWidget(m_addSub, 0, Qt::AlignLeft);
    // The list starts with no parent. buildTaskFace hands it the current key.
    m_subList = new SubTodoListView(QString(), body);
    column->addWidget(m_subList);

    column->addWidget(divider(body));
    m_imageSection = new TodoImageSection(body);
    column->addWidget(m_imageSection);
    column->addSpacing(24);

    // Each stamp row centres a prefix and a time label. applyTaskStyle gives them their fonts,
    // telling them apart by object name.
    auto stampRow = [body, column](QLabel *&time, QWidget *&row, const QString &prefix, const char *name) {
        row = new QWidget(body);
        row->setObjectName(QString::fromLatin1(name));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        h->addStretch(1);
        auto *label = new QLabel(prefix, row);
        label->setObjectName(QStringLiteral("StampPrefix"));
        h->addWidget(label);
        time = new QLabel(row);
        time->setObjectName(QStringLiteral("StampTime"));
        time->setTextFormat(Qt::PlainText);
        h->addWidget(time);
        h->addStretch(1);
        column->addWidget(row);
    };
    stampRow(m_createTime, m_createRow, QStringLiteral("创建时间："), "DetailCreateTime");
    stampRow(m_completeTime, m_completeRow, QStringLiteral("完成时间："), "DetailCompleteTime");
    column->addStretch(1);
    // Tab follows the reading order (the box joined the page after the date text).
    QWidget::setTabOrder(m_box, m_date);
    QWidget::setTabOrder(m_date, m_importance);
    QWidget::setTabOrder(m_importance, m_tags);
    return body;
}

void TodoDetailPage::applyStyle()
{
    if (!m_taskFace)
        return; // built with the theme of its time
    applyTaskStyle();
    // Showing the task again recolours what showItem paints from the theme: the date, the
    // importance icon and the chips.
    if (m_item)
        showItem(*m_item);
}

void TodoDetailPage::applyTaskStyle()
{
    const ThemeData &t = AppStyle::theme();
    QPalette pal = m_bar->palette();
    pal.setColor(QPalette::Window, t.primary);
    m_bar->setPalette(pal);
    // Back and more are drawn in the bar's icon colour, or in white when the theme has none.
    const QColor onBar = orFallback(t.primaryIconColor, Qt::white);
    m_back->setIcon(SvgIcon::materialIcon(QStringLiteral("keyboard_arrow_left"), onBar, 24));
    m_back->setIconSize(QSize(24, 24));
    m_more->setIcon(SvgIcon::materialIcon(QStringLiteral("more_vert"), onBar, 24));
    m_more->setIconSize(QSize(24, 24));
    m_title->setFont(AppStyle::font(18, true));
    m_date->setFont(AppStyle::font(14));
    m_repeat->setFont(AppStyle::font(12));
    m_notice->setFont(AppStyle::font(12));
    m_focusChip->setFont(AppStyle::font(12));
    for (QLabel *mark : {m_titleUnsaved, m_contentUnsaved}) {
        mark->setFont(AppStyle::font(12));
        QPalette p = mark->palette();
        // Both unsaved marks use the theme's error colour, with a red fallback.
        p.setColor(QPalette::WindowText, orFallback(t.error, QColor(0xD3, 0x2F, 0x2F)));
        mark->setPalette(p);
    }
    m_titleEdit->setFont(AppStyle::font(18, true));
    m_contentEdit->setFont(AppStyle::font(15));
    m_addSub->setFont(AppStyle::font(15));
    const QColor body = orFallback(t.bodyTextColor, QColor(0x33, 0x33, 0x33));
    m_addSub->setIcon(SvgIcon::materialIcon(QStringLiteral("add"), body, 20));
    QColor dim = body;
    // The repeat line, the notice line and the stamps use 60 % of the body colour.
    dim.setAlphaF(0.6);
    for (QLabel *l : {m_repeat, m_notice}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, dim);
        l->setPalette(p);
    }
    for (QWidget *row : {m_createRow, m_completeRow}) {
        for (QLabel *l : row->findChildren<QLabel *>()) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, dim);
            l->setPalette(p);
            // Only the labels named StampTime by stampRow get the BebasNeue face.
            l->setFont(l->objectName() == QLatin1String("StampTime") ? QFont(QStringLiteral("BebasNeue"), 14)
                                                                        : AppStyle::font(12));
        }
    }
}

// ---- what the page shows ----

TodoDetailPage::Face TodoDetailPage::face() const
{
    return m_face;
}

void TodoDetailPage::setFace(Face face)
{
    // The build comes first, so m_taskFace is not null when it is switched to below.
    if (face == Face::Task)
        buildTaskFace();
    m_face = face;
    m_faces->setCurrentWidget(face == Face::Empty ? m_emptyFace : face == Face::Blank ? m_blankFace : m_taskFace);
    // The container is raised again after each switch, so it stays above the face now shown.
    if (m_container)
        m_container->raise();
}

void TodoDetailPage::followSelection()
{
    const QString key = ThemeWrapper::of<TodoRunningProvider>().todoIndexId;
    // m_followed lets the first call through even when the key is empty, since m_key starts out
    // empty.
    if (m_followed && key == m_key)
        return;
    m_followed = true;
    const QString previous = m_key;
    if (!previous.isEmpty()) {
        // What was typed for the previous task goes up, and its sub-task input closes:
        // neither typing nor a new sub-task may land in the task shown next.
        if (m_typedSinceUpload)
            appendUpdate();
        if (ThemeWrapper::of<NewTodoInputProvider>().ifShowSubTodoInput)
            closeSubTodoInput();
    }
    // The listener of the previous task stops before the key changes, so a late delivery for that
    // task cannot arrive.
    if (m_stream && m_listenId)
        m_stream->cancel(m_listenId);
    m_stream.reset();
    m_listenId = 0;
    // Clearing the field keys ties the fields to no task. Edits are then ignored until showItem
    // loads the new task.
    m_item.reset();
    m_key = key;
    m_titleKey.clear();
    m_contentKey.clear();
    if (key.isEmpty()) {
        // The empty picture is chosen from the stored welcomeSelectedSex setting, which defaults
        // to 0.
        m_emptyPicture = EmptyWidget::pictureFor(SpUtil::getData<int>(SpKeys::welcomeSelectedSex, 0));
        m_emptyImage->setPixmap(SvgIcon::asset(m_emptyPicture, QSize(EmptyPictureSize, EmptyPictureSize),
                                               devicePixelRatioF()));
        if (m_subList)
            m_subList->setParentTodoIndexId(QString());
        setFace(Face::Empty);
        return;
    }
    DatabaseProvider &database = DatabaseProvider::current();
    // The new task shows at once; the live read keeps it up to date from now on.
    if (const auto now = database.getTodoWithCategoryFromTodoIndexId(key))
        showItem(*now);
    else
        setFace(Face::Blank);
    if (m_subList)
        m_subList->setParentTodoIndexId(key);
    m_stream = database.getTodoWithCategoryListFromTodoIndexId(key);
    // The page is the listener's context object; the destructor and the next selection cancel it
    // by its id.
    m_listenId = m_stream->listen(this, [this](const QList<TodoWithCategory> &items) { deliver(items); });
}

void TodoDetailPage::deliver(const QList<TodoWithCategory> &items)
{
    // An empty delivery means the task is gone. The item is dropped, so every control returns
    // early.
    if (items.isEmpty()) {
        m_item.reset();
        setFace(Face::Blank);
        return;
    }
    // Only the first row of a delivery is shown.
    showItem(items.first());
}

void TodoDetailPage::setFieldText(DetailTextEdit *edit, const QString &text)
{
    (edit == m_titleEdit ? m_titleBefore : m_contentBefore) = text;
    // A field that already holds the text is left alone, which keeps its cursor and undo history.
    if (edit->toPlainText() == text)
        return;
    // The flag stops onTextEdited from storing what is only being loaded.
    m_programmatic = true;
    edit->setShownText(text);
    edit->moveCursor(QTextCursor::End);
    m_programmatic = false;
}

bool TodoDetailPage::hiddenAway() const
{
    for (const QWidget *w = this; w; w = w->parentWidget()) {
        // WA_WState_ExplicitShowHide separates a widget hidden by hide() from one that has not
        // been shown yet. The walk stops at the window.
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

void TodoDetailPage::showItem(const TodoWithCategory &item)
{
    // A delivery for a key other than the one followed now is ignored.
    if (item.todo.todoIndexId != m_key)
        return;
    m_item = item;
    // A page in a hidden tab keeps the task and lays it out when it is shown: a long title
    // or notes would otherwise be laid out once for every such page.
    m_showPending = hiddenAway();
    if (m_showPending)
        return;
    // The task's face first, laid out at its size: the text fields then take their text at
    // the width they show it in, instead of being laid out at another one first.
    if (m_face != Face::Task) {
        setFace(Face::Task);
        // Activating the stacked layout sizes the task face now, before the fields take their
        // text.
        m_faces->activate();
    }
    const Todo &t = item.todo;
    const ThemeData &theme = AppStyle::theme();

    // Bar.
    const bool sub = !t.parentIndexId.isEmpty();
    m_back->setVisible(sub);
    m_parentTitle.clear();
    if (sub) {
        // The parent's title is read once here. It stays empty if the parent cannot be read.
        if (const auto parent = DatabaseProvider::current().getTodoWithCategoryFromTodoIndexId(t.parentIndexId))
            m_parentTitle = parent->todo.title;
    }
    // A sub-task's title does nothing when clicked, so it keeps the arrow cursor.
    m_title->setCursor(sub ? Qt::ArrowCursor : Qt::PointingHandCursor);
    m_title->setToolTip(StringUtil::plainToolTip(barTitle()));
    m_title->setAccessibleName(barTitle());
    m_title->update();

    // First row.
    m_box->setChecked(t.complete);
    m_box->update();
    m_date->setText(MyTimeUtil::getTodoDateTimeStr(t));
    {
        QPalette p = m_date->palette();
        // An overdue date is drawn in the error colour; any other date uses the secondary colour.
        const QColor c = MyTimeUtil::getTodoDateTimeOverdue(t) ? orFallback(theme.error, QColor(0xD3, 0x2F, 0x2F))
                                                                : orFallback(theme.secondary, QColor(0x60, 0x60, 0x60));
        p.setColor(QPalette::ButtonText, c);
        p.setColor(QPalette::WindowText, c);
        m_date->setPalette(p);
    }
    m_importance->setIcon(SvgIcon::materialIcon(QStringLiteral("favorite_border"),
                                                TodoItemDelegate::importanceColor(t.importantLevel), 24));

    m_repeat->setVisible(t.repeatMode > 0);
    m_repeat->setText(t.repeatMode > 0 ? repeatLine(t) : QString());
    m_notice->setVisible(!t.todoNoticeList.isEmpty());
    m_notice->setText(t.todoNoticeList.isEmpty() ? QString() : QStringLiteral("提醒：") + noticeText(t));

    showTags(item.tagList());

    m_focusRow->setVisible(ThemeWrapper::of<GlobalSettingProvider>().openTomato);
    {
        // The chip's width is the text width plus 42: 30 px for the icon, 10 px on the right and 2
        // px spare. A 60 px text gives a 102 px chip.
        const int w = QFontMetrics(m_focusChip->font()).horizontalAdvance(focusChipText());
        m_focusChip->setFixedHint(QSize(w + 42, 30));
        m_focusChip->setText(focusChipText()); // what the chip draws, for assistive tools
        m_focusChip->update();
    }

    // The text fields take the stored text unless the user types in them; a field loaded
    // for another task always takes this one's. Text typed here that could not be stored
    // stays in its field.
    if (m_titleKey != t.todoIndexId || !m_titleEdit->hasFocus())
        setFieldText(m_titleEdit, unsavedTexts(true).value(t.todoIndexId, {t.title, std::nullopt}).text);
    m_titleKey = t.todoIndexId;
    if (m_contentKey != t.todoIndexId || !m_contentEdit->hasFocus())
        setFieldText(m_contentEdit, unsavedTexts(false).value(t.todoIndexId, {t.content, std::nullopt}).text);
    m_contentKey = t.todoIndexId;
    showUnsavedMarks();

    m_imageSection->setTodo(t.todoIndexId, t.subImages);

    m_createRow->setVisible(t.generateTime > 0);
    m_createTime->setText(stampText(t.generateTime));
    // The completion stamp shows only for a completed task that has a time recorded.
    m_completeRow->setVisible(t.complete && t.completeTime > 0);
    m_completeTime->setText(stampText(t.completeTime));
}

void TodoDetailPage::showTags(const QList<Tag> &tags)
{
    // m_tags is always created as a TagWrap in buildBody, which makes this cast hold.
    static_cast<TagWrap *>(m_tags)->setTags(tags);
    m_tags->updateGeometry();
}

QString TodoDetailPage::barTitle() const
{
    if (!m_item)
        return QString();
    const Todo &t = m_item->todo;
    if (!t.parentIndexId.isEmpty())
        return m_parentTitle;
    return m_item->category ? m_item->category->title : S::of().inbox();
}

QString TodoDetailPage::dateShownText() const
{
    // built() makes sure m_date exists before it is read.
    return static_cast<const ElidedToolButton *>(built()->m_date)->shownText();
}

bool TodoDetailPage::barTitleHasArrow() const
{
    return m_item && m_item->todo.parentIndexId.isEmpty();
}

QString TodoDetailPage::focusChipText() const
{
    const qint64 seconds = m_item ? m_item->todo.focusLength : 0;
    if (seconds == 0)
        return QStringLiteral("开始专注");
    // A negative length is clamped to 0, so it reads "已专注：" with seconds2Str(0) rather than
    // "开始专注".
    return QStringLiteral("已专注：") + MyTimeUtil::seconds2Str(std::max<qint64>(seconds, 0));
}

// ---- lines ----

QList<qint64> TodoDetailPage::integerList(const QString &json)
{
    // Returns an empty list for empty or non-array JSON. Items that are not numbers are skipped.
    QList<qint64> out;
    if (json.isEmpty())
        return out;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isArray())
        return out;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isDouble())
            continue;
        const double d = v.toDouble();
        // Infinite, fractional and out-of-range values are skipped. The ±9e15 bound is below 2^53,
        // so every kept double converts to qint64 exactly.
        if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) > 9.0e15)
            continue;
        out << qint64(d);
    }
    return out;
}

QString TodoDetailPage::repeatLine(const Todo &t)
{
    static const QStringList names{QString(), QStringLiteral("每天"), QStringLiteral("每周"), QStringLiteral("每月"),
                                   QStringLiteral("每年"), QStringLiteral("艾宾浩斯")};
    QString end;
    switch (t.endMode) {
    case 0:
        end = QStringLiteral("无限循环");
        break;
    case 1:
        // The remaining count is endCount − number. For example, 10 − 3 gives "剩余7次".
        end = QStringLiteral("剩余") + QString::number(t.endCount - t.number) + QStringLiteral("次");
        break;
    case 2:
        end = QStringLiteral("截止到") + QString::number(t.endDateYear) + QStringLiteral("年") +
              QString::number(t.endDateMonth) + QStringLiteral("月") + QString::number(t.endDateDay) +
              QStringLiteral("日");
        break;
    default:
        break;
    }
    // The clamp to −1…size makes value() return an empty name for any repeatMode outside the
    // table. For example, 2 gives "每周", and 9 clamps to 6, which gives "".
    return QStringLiteral("重复：") + names.value(int(std::clamp<qint64>(t.repeatMode, -1, names.size()))) +
           QStringLiteral("，") + end + QStringLiteral("。");
}

QString TodoDetailPage::noticeText(const Todo &t)
{
    const QList<qint64> values = integerList(t.todoNoticeList);
    if (values.isEmpty())
        return QString();
    // All-day tasks and tasks with no time (timeHour −1) take calendar-style notice titles. The
    // others take time-style ones.
    const TodoNoticeType kind = (t.isAllDay || t.timeHour == -1) ? TodoNoticeType::calendar : TodoNoticeType::time;
    QStringList parts;
    for (qint64 v : values)
        parts << TodoNotice::getTitle(kind, v);
    return parts.join(QStringLiteral("、")) + QStringLiteral("。");
}

QString TodoDetailPage::stampText(qint64 ms)
{
    // The stamp is milliseconds since the epoch, formatted in local time.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void TodoDetailPage::clearDateFields(Todo &t)
{
    // Every date, notice and repeat field goes back to "none": dates to 0, times to −1, and
    // repeatPeriod to 1.
    t.isPeriod = false;
    t.isAllDay = false;
    t.dateYear = t.dateMonth = t.dateDay = 0;
    t.timeHour = t.timeMinute = -1;
    t.dateYear2 = t.dateMonth2 = t.dateDay2 = 0;
    t.timeHour2 = t.timeMinute2 = -1;
    t.todoNoticeList.clear();
    t.selectedWeeks.clear();
    t.selectedMonths.clear();
    t.repeatMode = 0;
    t.lunarMode = 0;
    t.selectedYearsMonth = t.selectedYearsDay = 0;
    t.selectedYearsMonthLunar = t.selectedYearsDayLunar = 0;
    t.endMode = 0;
    t.endCount = 0;
    t.endDateYear = t.endDateMonth = t.endDateDay = 0;
    t.festivalMode = 0;
    t.workMode = 0;
    t.repeatPeriod = 1;
    t.isJumpWeekends = false;
}

// ---- title and notes ----

void TodoDetailPage::onTextEdited(DetailTextEdit *edit)
{
    if (m_programmatic)
        return;
    const bool isTitle = edit == m_titleEdit;
    const QString key = isTitle ? m_titleKey : m_contentKey;
    // An empty key means the field is loaded for no task, so nothing is stored.
    if (key.isEmpty())
        return;
    const int limit = isTitle ? TitleLimit : ContentLimit;
    const QString text = edit->toPlainText();
    QString &before = isTitle ? m_titleBefore : m_contentBefore;
    // A text already longer than the limit came from elsewhere (another device, an older
    // version): an edit may shorten it, but one that lengthens it is refused and the text
    // goes back whole. Cutting it to the limit would drop what the user never typed.
    const bool shortensLongText = before.size() > limit && text.size() <= before.size();
    if (text.size() > limit && !shortensLongText) {
        // For example, with a limit of 100, a stored 150-character text edited to 149 is kept,
        // while 151 goes back to the 150. A 50-character text pasted up to 120 is cut to 100.
        setFieldText(edit, before.size() > limit ? before : TextLimit::cut(text, limit));
        // Taking the focus sends focusLost, which retries any held text and uploads.
        edit->clearFocus();
        ToastUtil::showError(QStringLiteral("最大不能输入超过%1个字符").arg(limit));
        return;
    }
    before = text;
    // The upload waits for the field to be left.
    m_typedSinceUpload = true;
    // The text is stored at every accepted keystroke. Only the upload waits.
    storeFieldText(edit, key, text);
}

QHash<QString, TodoDetailPage::UnsavedText> &TodoDetailPage::unsavedTexts(bool titles)
{
    // The held texts belong to the current database, so a different database has its own maps.
    HeldTexts &held = HeldTexts::of(DatabaseProvider::current());
    return titles ? held.titles : held.contents;
}

void TodoDetailPage::storeFieldText(DetailTextEdit *edit, const QString &key, const QString &text)
{
    const bool isTitle = edit == m_titleEdit;
    storeTypedText(DatabaseProvider::current(), unsavedTexts(isTitle), isTitle, key, text);
    showUnsavedMarks();
}

void TodoDetailPage::showUnsavedMarks()
{
    m_titleUnsaved->setVisible(!m_titleKey.isEmpty() && unsavedTexts(true).contains(m_titleKey));
    m_contentUnsaved->setVisible(!m_contentKey.isEmpty() && unsavedTexts(false).contains(m_contentKey));
}

void TodoDetailPage::appendUpdate()
{
    // The flag is cleared before the upload starts, so followSelection does not upload the same
    // typing twice.
    m_typedSinceUpload = false;
    SyncTodo::startUpdateTask();
}

void TodoDetailPage::clearFieldFocus()
{
    // Before the task face exists there are no fields to clear.
    if (!m_taskFace)
        return;
    if (m_titleEdit->hasFocus())
        m_titleEdit->clearFocus();
    if (m_contentEdit->hasFocus())
        m_contentEdit->clearFocus();
}

// ---- the controls ----

void TodoDetailPage::setComplete(bool complete)
{
    if (!m_item)
        return;
    // A copy: completing a repeating task may select its next occurrence meanwhile.
    const Todo todo = m_item->todo;
    if (!DatabaseProvider::current().completeTodo(todo, complete)) {
        // Refused (the facade has told the user): the box shows what is stored, and
        // nothing finished plays its sound.
        m_box->setChecked(todo.complete);
        return;
    }
    // The sound plays only when a task is marked done.
    if (complete)
        MediaUtil::playThingsFinishAudio();
}

void TodoDetailPage::openDateDialog()
{
    if (!m_item)
        return;
    // The dialog is filled from the task as shown and writes only when confirmed.
    auto entity = std::make_shared<DateTimeSelectEntity>();
    copyDateTimeFields(m_item->todo, *entity);
    // The callbacks write to the key captured here, even if the selection has moved by the time
    // the dialog closes.
    const QString key = m_key;
    DialogUtil::dateTimeRepeatModeSelect(
        this, entity,
        [key](std::shared_ptr<DateTimeSelectEntity> confirmed) {
            const DateTimeSelectEntity e = *confirmed;
            DatabaseProvider::current().updateStoredTodo(key, [e](Todo &t) { copyDateTimeFields(e, t); });
        },
        [key] { DatabaseProvider::current().updateStoredTodo(key, [](Todo &t) { clearDateFields(t); }); });
}

void TodoDetailPage::openImportanceDialog()
{
    if (!m_item)
        return;
    const QString key = m_key;
    DialogUtil::showBottomSingleSelectDialog(
        this, {importanceOf(0), importanceOf(1), importanceOf(2)}, [key](int index) {
            // Only the three listed indexes are stored, as the importance level.
            if (index < 0 || index > 2)
                return;
            DatabaseProvider::current().updateStoredTodo(key, [index](Todo &t) { t.importantLevel = index; });
        });
}

void TodoDetailPage::openListChooser()
{
    // A sub-task's title is its parent's, and does nothing.
    if (!m_item || !m_item->todo.parentIndexId.isEmpty())
        return;
    const QString key = m_key;
    DialogUtil::showCategorySelectDialog(this, m_item->category, [key](const std::optional<Category> &list) {
        // Choosing no list stores an empty categoryIndexId.
        const QString listKey = list ? list->categoryIndexId : QString();
        DatabaseProvider::current().updateStoredTodo(key, [listKey](Todo &t) { t.categoryIndexId = listKey; });
    });
}

void TodoDetailPage::openTagPicker()
{
    if (!m_item)
        return;
    const QString key = m_key;
    DialogUtil::showTagSelectDialog(
        this, m_item->tagList(),
        [key](const QList<Tag> &tags) {
            // Linked by the titles stored now: a tag renamed while the picker was open is
            // linked under its new title, not made again under the old one.
            DatabaseProvider &database = DatabaseProvider::current();
            database.insertTags(key, TagPicker::storedTitles(database, tags));
        },
        [](const QString &) {});
}

void TodoDetailPage::openFocus()
{
    if (!m_item)
        return;
    const Todo todo = m_item->todo;
    // The task becomes the database provider's selected task before the saved page index moves to
    // 3.
    DatabaseProvider::current().setSelectedTodo(todo);
    ThemeWrapper::of<PageIndexProvider>().savePageIndex(3);
}

void TodoDetailPage::addSubTodo()
{
    if (!m_item)
        return;
    auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
    // The draft's parent and its visibility are set before listeners are told, and the focus event
    // then names this page's input.
    draft.parentIndexId = m_key;
    draft.ifShowSubTodoInput = true;
    draft.notifyListeners();
    eventBus().fire(TodoInputFocusEvent{true, m_inputId});
}

QMenu *TodoDetailPage::buildMoreMenu(QWidget *parent)
{
    QMenu *menu = AppMenu::createTall(parent, QStringLiteral("DetailMoreMenu"));
    const QColor iconColor = orFallback(AppStyle::theme().bodyTextColor, Qt::black);
    QAction *velk = menu->addAction(SvgIcon::materialIcon(QStringLiteral("workspaces_outline"), iconColor, 24),
                                    QStringLiteral("设为维尔克"));
    connect(velk, &QAction::triggered, this, &TodoDetailPage::setToVelk);
    QAction *remove = menu->addAction(SvgIcon::materialIcon(QStringLiteral("delete_outlined"), iconColor, 24),
                                      QStringLiteral("删除"));
    connect(remove, &QAction::triggered, this, &TodoDetailPage::deleteShown);
    return menu;
}

void TodoDetailPage::setToVelk()
{
    if (!m_item)
        return;
    const Todo todo = m_item->todo;
    DialogUtil::setTodoToVelk(this, todo, DatabaseProvider::current());
}

void TodoDetailPage::deleteShown()
{
    if (!m_item)
        return;
    // A copy: the deletion moves the selection, and the page drops its item on the way.
    const Todo todo = m_item->todo;
    DatabaseProvider::current().deleteTodoWithDialog(todo, true);
}

// ---- leaving ----

void TodoDetailPage::closeSubTodoInput()
{
    auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
    // The input is hidden first, then its draft is cleared, then the focus event tells the input
    // widget to let go.
    draft.setIfShowSubTodoInput(false);
    draft.clear(this, m_inputId);
    eventBus().fire(TodoInputFocusEvent{false, m_inputId});
}

bool TodoDetailPage::leave()
{
    auto &running = ThemeWrapper::of<TodoRunningProvider>();
    // The selection is read from the running provider, not from m_key.
    const auto selected = DatabaseProvider::current().getTodoWithCategoryFromTodoIndexId(running.todoIndexId);
    // True means nothing was left. Callers let the event carry on.
    if (!selected)
        return true;
    const Todo &t = selected->todo;
    if (t.parentIndexId.isEmpty()) {
        // For inputId 4 the dialog route closes before the selection clears.
        if (m_inputId == 4 && m_route)
            m_route->close();
        // The cleared selection reaches followSelection, which shows the empty face.
        running.saveSelectedTodoIndexId(QString());
    } else {
        // Leaving a sub-task opens its parent's detail page instead.
        PageUtil::startTodoDetailPageWithId(t.parentIndexId);
    }
    closeSubTodoInput();
    clearFieldFocus();
    // False means the leave was handled, and callers consume the event.
    return false;
}

void TodoDetailPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchRoute();
    // A task kept while the page was hidden is laid out now.
    if (m_showPending && m_item)
        showItem(*m_item);
}

void TodoDetailPage::watchRoute()
{
    // Opened from the calendar: a click outside the dialog and Esc run the leave step.
    if (m_inputId != 4 || m_route)
        return;
    // DialogRoute::of may find no route, in which case Esc and outside clicks stay unwatched.
    m_route = DialogRoute::of(this);
    if (m_route)
        m_route->installEventFilter(this);
}

bool TodoDetailPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_route && m_route) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
                return !leave();
        } else if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A press outside the panel's geometry, in route coordinates, counts as a click
            // outside the dialog.
            if (!m_route->panel()->geometry().contains(mouse->position().toPoint()))
                return !leave();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TodoDetailPage::keyPressEvent(QKeyEvent *event)
{
    // This also covers Esc when the page itself has the focus and the route filter did not take
    // the key.
    if (m_inputId == 4 && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!leave()) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void TodoDetailPage::mousePressEvent(QMouseEvent *event)
{
    // A press on the page outside any control takes the focus from the text fields.
    clearFieldFocus();
    QWidget::mousePressEvent(event);
}

void TodoDetailPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The sub-task input keeps covering the whole page.
    if (m_container)
        m_container->setGeometry(rect());
}
