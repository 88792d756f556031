/*
 * Builds the new-task input: a text field that grows with its lines, a scrolling row of buttons
 * for date, tag, importance and list, and a tag-suggestion list above them, plus a container that
 * dims the page and centres the input. The draft's fields live in the shared NewTodoInputProvider,
 * not in the widget; dialogs write there and call changeTodoNotify, and the widget and container
 * redraw from the provider's changed signal. User edits pass through onTextChanged, which caps the
 * length and refreshes the suggestions; edits the widget makes itself run inside
 * setTextProgrammatically, which skips that check and refreshes once afterwards. Confirm checks
 * the text and tag lengths, stores split.pruText() as the draft title, inserts the task with its
 * tags, then clears and closes the input, restoring the previous title if the insert fails. Input
 * id 0 is the main input with the list chooser; other ids leave the list button and name hidden.
 */
#include "new_todo_input_widget.h"

#include "hash_tag_highlighter.h"

#include "generated/l10n.h"
#include "provider/database_provider.h"
#include "provider/global_setting_provider.h"
#include "provider/new_todo_input_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/app/app_style.h"
#include "ui/common/svg_icon.h"
#include "utils/clock.h"
#include "utils/color_util.h"
#include "utils/dialog_util/date_time_select_entity.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/events.h"
#include "utils/hash_tag_util.h"
#include "utils/log.h"
#include "utils/my_time_util.h"
#include "utils/string_util.h"
#include "utils/toast_util.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Pixel size of every icon button and of each material icon drawn for them.
constexpr int kIconSize = 22;

// Colour of an icon whose option is unset: no date, no hashtag, the default importance.
QColor greyIcon()
{
    return QColor(0xFF9E9E9E);
}

// The icon itself is left empty here and set later by applyStyle or refreshButtons; the tooltip
// doubles as the accessible name.
QToolButton *iconButton(QWidget *parent, const QString &name, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setIconSize(QSize(kIconSize, kIconSize));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A text-only button whose text, tooltip and colour refreshButtons fills in.
QToolButton *textButton(QWidget *parent, const QString &name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(AppStyle::font(14));
    return b;
}

void setTextColor(QToolButton *b, const QColor &color)
{
    // A style sheet wins over the palette, so the colour is set here with no border or background;
    // HexArgb keeps any alpha in the colour.
    b->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;color:%1;}")
                         .arg(color.name(QColor::HexArgb)));
}

// The draft's date fields as the date texts read them.
MyTimeUtil::TodoDateTime draftDateTime(const NewTodoInputProvider &d)
{
    // Only the date, time, all-day and period fields are copied; the other fields of v keep their
    // defaults.
    MyTimeUtil::TodoDateTime v;
    v.dateYear = int(d.dateYear);
    v.dateMonth = int(d.dateMonth);
    v.dateDay = int(d.dateDay);
    v.dateYear2 = int(d.dateYear2);
    v.dateMonth2 = int(d.dateMonth2);
    v.dateDay2 = int(d.dateDay2);
    v.isAllDay = d.isAllDay;
    v.isPeriod = d.isPeriod;
    v.timeHour = int(d.timeHour);
    v.timeMinute = int(d.timeMinute);
    v.timeHour2 = int(d.timeHour2);
    v.timeMinute2 = int(d.timeMinute2);
    return v;
}

// The draft's list as it is stored now: a list deleted or gone meanwhile gives the inbox.
std::optional<Category> storedList(const std::optional<Category> &list)
{
    // No list, or a list with an empty index id, means the inbox.
    if (!list || list->categoryIndexId.isEmpty())
        return std::nullopt;
    // A failing lookup is swallowed: the task then goes to the inbox instead of the insert
    // failing.
    try {
        // The first row whose syncState is not -1 is taken; when every row has -1, or there is
        // none, the result is the inbox.
        for (const Category &c : DatabaseProvider::current().categoriesDao().getAllCategoriesWithIndexId(
                 list->categoryIndexId))
            if (c.syncState != -1)
                return c;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

// Cut to at most `max` UTF-16 units without splitting a surrogate pair.
QString cutWhole(const QString &text, int max)
{
    // Only a cut that fills exactly max units can end on half a pair. Example: "ab" plus one emoji
    // is 4 units; max 3 gives "ab" and a high surrogate, which is chopped to "ab". A text shorter
    // than max is returned whole.
    QString out = text.left(max);
    if (!out.isEmpty() && out.size() == max && out.back().isHighSurrogate())
        out.chop(1);
    return out;
}

} // namespace

// ---- the text field ----

NewTodoTextEdit::NewTodoTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("NewTodoTextField"));
    setFrameShape(QFrame::NoFrame);
    setFont(AppStyle::font(16));
    // Tab moves the focus instead of inserting a tab, unless the widget's eventFilter takes it
    // first for the suggestions.
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Each content change makes the layout ask sizeHint again, so the field grows and shrinks with
    // its lines.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
}

// Sums the laid-out height of every block, adds the document margin at top and bottom and rounds
// up, so a fractional last line is never cut; the widget's own contents margins come on top.
int NewTodoTextEdit::contentHeight() const
{
    double h = 0;
    for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next())
        h += blockBoundingRect(b).height();
    const QMargins m = contentsMargins();
    return int(std::ceil(h + 2 * document()->documentMargin())) + m.top() + m.bottom();
}

QSize NewTodoTextEdit::sizeHint() const
{
    // The height never drops below one line, even for an empty document.
    return QSize(QPlainTextEdit::sizeHint().width(), std::max(minimumSizeHint().height(), contentHeight()));
}

QSize NewTodoTextEdit::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // One line of text plus both document margins and the contents margins; the width minimum is a
    // fixed 40 px.
    return QSize(40, fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + m.top() + m.bottom());
}

void NewTodoTextEdit::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl+Return confirms while plain Return falls through to the base class and breaks the line.
    // The suggestions' filter takes only keys without modifiers, so Ctrl+Return reaches here even
    // while they show.
    if (isReturn && (event->modifiers() & Qt::ControlModifier)) {
        emit confirmRequested();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        emit dismissRequested();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// ---- the input ----

NewTodoInputWidget::NewTodoInputWidget(int inputId, QWidget *parent) : QWidget(parent), m_inputId(inputId)
{
    setObjectName(QStringLiteral("NewTodoInputWidget"));
    // Suggestions above, the rounded box below.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The tag suggestions.
    m_suggestions = new QListWidget(this);
    m_suggestions->setObjectName(QStringLiteral("LabelListView"));
    m_suggestions->setFixedWidth(SuggestionWidth);
    m_suggestions->setFrameShape(QFrame::NoFrame);
    m_suggestions->setWordWrap(true);
    m_suggestions->setIconSize(QSize(20, 20));
    m_suggestions->setFont(AppStyle::font(14));
    // The list never takes the focus, so a click on a row leaves the caret in the text field.
    m_suggestions->setFocusPolicy(Qt::NoFocus);
    m_suggestions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_suggestions->hide();
    // Rows and m_suggested are filled together in the same order, so a row number indexes the tag
    // directly.
    connect(m_suggestions, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { pickSuggestion(m_suggestions->row(item)); });
    // The text field keeps the focus: its Down and Up move through the suggestions, Return
    // or Tab picks one (eventFilter).
    m_suggestions->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(m_suggestions, 0, Qt::AlignLeft);

    // The box.
    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("NewTodoInputBox"));
    auto *boxColumn = new QVBoxLayout(m_box);
    boxColumn->setContentsMargins(12, 8, 8, 8);
    boxColumn->setSpacing(4);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(4);
    m_edit = new NewTodoTextEdit(m_box);
    m_edit->setPlaceholderText(S::of().whatDoYouLikeToDo());
    // Hashtags are coloured as they are typed; QSyntaxHighlighter is parented to the document it
    // is given.
    m_highlighter = new HashTagHighlighter(m_edit->document());
    // Lets eventFilter see the field's key presses before the field does.
    m_edit->installEventFilter(this);
    fieldRow->addWidget(m_edit, 1);
    m_done = iconButton(m_box, QStringLiteral("DoneButton"), QStringLiteral("添加 (Ctrl+Return)"));
    fieldRow->addWidget(m_done, 0, Qt::AlignTop);
    boxColumn->addLayout(fieldRow, 1);

    // The buttons scroll sideways when the box is narrow instead of being squeezed.
    m_buttonScroll = new QScrollArea(m_box);
    m_buttonScroll->setObjectName(QStringLiteral("NewTodoInputButtons"));
    m_buttonScroll->setFrameShape(QFrame::NoFrame);
    m_buttonScroll->setWidgetResizable(true);
    m_buttonScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_buttonScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("NewTodoInputButtonRow"));
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_dateButton = iconButton(buttons, QStringLiteral("DateButton"), QStringLiteral("日期"));
    m_dateText = textButton(buttons, QStringLiteral("DateText"));
    m_tagButton = iconButton(buttons, QStringLiteral("TagButton"), QStringLiteral("标签"));
    m_importance = iconButton(buttons, QStringLiteral("ImportanceButton"), QStringLiteral("重要程度"));
    m_listButton = iconButton(buttons, QStringLiteral("ListButton"), QStringLiteral("清单"));
    m_listName = textButton(buttons, QStringLiteral("ListName"));
    for (QWidget *w : {static_cast<QWidget *>(m_dateButton), static_cast<QWidget *>(m_dateText),
                       static_cast<QWidget *>(m_tagButton), static_cast<QWidget *>(m_importance),
                       static_cast<QWidget *>(m_listButton), static_cast<QWidget *>(m_listName)})
        row->addWidget(w);
    row->addStretch(1);
    m_buttonScroll->setWidget(buttons);
    // Vertical scrolling is off, so the height is fixed once from the row's hint plus 12 px;
    // hiding buttons later does not shrink it.
    m_buttonScroll->setFixedHeight(buttons->sizeHint().height() + 12);
    boxColumn->addWidget(m_buttonScroll);
    // The list's button and name: main input only.
    m_listButton->setVisible(m_inputId == 0);
    m_listName->setVisible(m_inputId == 0);
    column->addWidget(m_box, 1);

    connect(m_done, &QToolButton::clicked, this, &NewTodoInputWidget::confirm);
    connect(m_edit, &NewTodoTextEdit::confirmRequested, this, &NewTodoInputWidget::confirm);
    connect(m_edit, &NewTodoTextEdit::dismissRequested, this, &NewTodoInputWidget::dismiss);
    connect(m_edit, &QPlainTextEdit::textChanged, this, &NewTodoInputWidget::onTextChanged);
    // A keystroke fires both textChanged and cursorPositionChanged; updateSuggestions returns
    // early when text and caret are unchanged, so only one lookup runs.
    connect(m_edit, &QPlainTextEdit::cursorPositionChanged, this, &NewTodoInputWidget::updateSuggestions);
    connect(m_dateButton, &QToolButton::clicked, this, &NewTodoInputWidget::openDateDialog);
    connect(m_dateText, &QToolButton::clicked, this, &NewTodoInputWidget::openDateDialog);
    // The tag button appends a "#" to the text rather than opening a dialog.
    connect(m_tagButton, &QToolButton::clicked, this, &NewTodoInputWidget::appendHashTag);
    connect(m_importance, &QToolButton::clicked, this, &NewTodoInputWidget::openImportanceDialog);
    connect(m_listButton, &QToolButton::clicked, this, &NewTodoInputWidget::openListChooser);
    connect(m_listName, &QToolButton::clicked, this, &NewTodoInputWidget::openListChooser);

    // Cancelled in the destructor.
    m_focusSub = eventBus().on<TodoInputFocusEvent>(this, [this](const TodoInputFocusEvent &e) {
        // Events for other input ids are ignored.
        if (e.inputId != m_inputId)
            return;
        // Several detail pages beside the tab lists share one id: only the one on screen
        // takes the focus (a hidden one would take it when its tab comes back).
        if (!e.focus)
            m_edit->clearFocus();
        else if (isVisible())
            m_edit->setFocus(Qt::OtherFocusReason);
    });

    // Each change of the draft redraws the buttons; so does any change the database reports.
    connect(&ThemeWrapper::of<NewTodoInputProvider>(), &ChangeNotifier::changed, this,
            &NewTodoInputWidget::refreshButtons);
    connect(&DatabaseProvider::current(), &ChangeNotifier::changed, this, &NewTodoInputWidget::refreshButtons);
    // Theme colours feed both the style sheets and the icons, so both are redone together.
    AppStyle::follow(this, [this] {
        applyStyle();
        refreshButtons();
    });
}

NewTodoInputWidget::~NewTodoInputWidget()
{
    // Cancels the focus subscription, whose lambda captures this.
    m_focusSub.cancel();
}

QString NewTodoInputWidget::text() const
{
    return m_edit->toPlainText();
}

void NewTodoInputWidget::applyStyle()
{
    const ThemeData &theme = AppStyle::theme();
    // The card colour with rounded corners; the scroll area and the button row are transparent so
    // the card shows through them.
    m_box->setStyleSheet(QStringLiteral("QFrame#NewTodoInputBox{background:%1;border-radius:8px;}"
                                        "QScrollArea,QWidget#NewTodoInputButtonRow{background:transparent;}")
                             .arg(theme.cardColor.name(QColor::HexArgb)));
    // The titles in the theme's text colour on the card: a style sheet that names the card
    // alone leaves the rows' text in the style's own colour, dark on a dark card. The row
    // chosen with the arrow keys is tinted with the primary colour and keeps that text.
    const QColor ink = theme.textColor.isValid() ? theme.textColor : QColor(Qt::black);
    // The arrow-chosen row gets the primary colour at 20% alpha.
    QColor chosen = theme.primary;
    chosen.setAlphaF(0.2f);
    m_suggestions->setStyleSheet(QStringLiteral("QListWidget{background:%1;color:%2;border-radius:8px;padding:4px;}"
                                                "QListWidget::item:selected{background:%3;color:%2;}")
                                     .arg(theme.cardColor.name(QColor::HexArgb), ink.name(QColor::HexArgb),
                                          chosen.name(QColor::HexArgb)));
    // The box's style sheet keeps the frame's palette from the field: its colours are named
    // here, the typed text in the theme's text colour on the card.
    QPalette p = m_edit->palette();
    // The placeholder is onSurface at 30% alpha, black when the theme lacks the colour.
    QColor hint = theme.onSurface.isValid() ? theme.onSurface : QColor(Qt::black);
    hint.setAlphaF(0.3);
    p.setColor(QPalette::PlaceholderText, hint);
    p.setColor(QPalette::Text, theme.textColor.isValid() ? theme.textColor : QColor(Qt::black));
    // A transparent base lets the card colour show behind the typed text.
    p.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(p);
    m_done->setIcon(SvgIcon::materialIcon(QStringLiteral("check"), theme.primary, kIconSize));
}

void NewTodoInputWidget::refreshButtons()
{
    const auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
    const ThemeData &theme = AppStyle::theme();
    const MyTimeUtil::TodoDateTime when = draftDateTime(draft);
    const bool overdue = MyTimeUtil::getTodoDateTimeOverdueSub(when);
    // Overdue wins over a chosen date; with no date the icon is grey.
    const QColor dateColor = overdue ? theme.error : (draft.selectedDate ? theme.primary : greyIcon());
    m_dateButton->setIcon(SvgIcon::materialIcon(QStringLiteral("event"), dateColor, kIconSize));

    // The date text shows only when a date is chosen.
    m_dateText->setVisible(draft.selectedDate.has_value());
    if (draft.selectedDate) {
        // Reminders and repeat add their markers; the full text goes to the tooltip and is elided
        // to 220 px on the button.
        QString dateText = MyTimeUtil::getTodoDateTimeStrSub(when);
        if (!draft.todoNoticeList.isEmpty())
            dateText += QStringLiteral(",提醒");
        if (draft.repeatMode != 0)
            dateText += QStringLiteral(",循环");
        m_dateText->setToolTip(dateText);
        m_dateText->setText(m_dateText->fontMetrics().elidedText(dateText, Qt::ElideRight, 220));
        setTextColor(m_dateText, overdue ? theme.error : theme.primary);
    }

    // Read from the current text, so each text change recolours it.
    const bool hasTag = !HashTagUtil::split(text()).names.isEmpty();
    m_tagButton->setIcon(SvgIcon::materialIcon(QStringLiteral("tag"), hasTag ? theme.primary : greyIcon(), kIconSize));

    // Levels 1 and 2 have their own colours; 0 or any other value is grey.
    const QColor importance = draft.importantLevel == 1 ? QColor(0xFFFFC14D)
        : draft.importantLevel == 2                      ? QColor(0xFFFF4D4D)
                                                         : greyIcon();
    m_importance->setIcon(SvgIcon::materialIcon(QStringLiteral("favorite_border"), importance, kIconSize));

    if (m_inputId == 0) {
        const QColor listColor = ColorUtil::fromCategory(draft.category);
        // A chosen list shows the "reorder" icon, none the "inbox" icon, both in the list's
        // colour.
        m_listButton->setIcon(SvgIcon::materialIcon(draft.category ? QStringLiteral("reorder") : QStringLiteral("inbox"),
                                                    listColor, kIconSize));
        const QString name = draft.category ? draft.category->title : S::of().inbox();
        m_listName->setToolTip(StringUtil::plainToolTip(name));
        // Elided to 160 px before StringUtil::buttonText; the tooltip keeps the whole name.
        m_listName->setText(StringUtil::buttonText(m_listName->fontMetrics().elidedText(name, Qt::ElideRight, 160)));
        setTextColor(m_listName, listColor);
    }
}

// The previous flag value is restored rather than cleared, so a nested call keeps the outer call's
// flag. The refresh runs once at the end because onTextChanged skips it while the flag is set.
void NewTodoInputWidget::setTextProgrammatically(const std::function<void()> &edit)
{
    const bool was = m_programmatic;
    m_programmatic = true;
    edit();
    m_programmatic = was;
    refreshButtons();
    updateSuggestions();
}

void NewTodoInputWidget::onTextChanged()
{
    // Programmatic edits skip the cap and the refresh; setTextProgrammatically does the refresh
    // itself.
    if (m_programmatic)
        return;
    const QString t = text();
    // A paste or typing past MaxLength cuts the text with cutWhole, puts the caret at the end,
    // drops the focus and shows a toast. The cut runs inside setTextProgrammatically, so its own
    // textChanged returns at once instead of recursing.
    if (t.size() > MaxLength) {
        setTextProgrammatically([this, t] {
            m_edit->setPlainText(cutWhole(t, MaxLength));
            m_edit->moveCursor(QTextCursor::End);
        });
        m_edit->clearFocus();
        ToastUtil::showError(QStringLiteral("最大不能输入超过250个字符"));
        return;
    }
    refreshButtons();
    updateSuggestions();
}

void NewTodoInputWidget::updateSuggestions()
{
    const QString t = text();
    const int caret = m_edit->textCursor().position();
    // Both the text and the caret signals call this; an unchanged pair means nothing to look up.
    if (t == m_lastLookupText && caret == m_lastLookupCaret)
        return;
    m_lastLookupText = t;
    m_lastLookupCaret = caret;

    // Back from the character before the caret: a space ends with nothing, a "#" starts the word.
    int start = -1;
    // Example: "buy #fo" with the caret at 7 scans 'o', 'f', then '#' at 4, so start is 5; in "buy
    // fo" the space at 3 ends the scan with start -1. A "#" just typed gives start equal to the
    // caret and an empty word.
    for (int i = caret - 1; i >= 0; --i) {
        if (t.at(i) == QLatin1Char(' '))
            break;
        if (t.at(i) == QLatin1Char('#')) {
            start = i + 1;
            break;
        }
    }
    // Both are cleared together so rows and tags stay aligned.
    m_suggested.clear();
    m_suggestions->clear();
    if (start < 0) {
        // -1 marks "no word"; pickSuggestion refuses when m_wordStart is negative.
        m_wordStart = m_wordEnd = -1;
        m_suggestions->hide();
        return;
    }
    // The word also runs past the caret up to the next space or the end of the text. Example: "buy
    // #fo|od milk" gives the word "food", so a pick replaces all of it.
    int end = int(t.indexOf(QLatin1Char(' '), caret));
    if (end < 0)
        end = int(t.size());
    m_wordStart = start;
    m_wordEnd = end;
    const QString word = t.mid(start, end - start);
    Log::d(QStringLiteral("label: ") + word);
    // A failing lookup shows no suggestions.
    try {
        m_suggested = DatabaseProvider::current().getTagsInKeyText(word);
    } catch (const std::exception &) {
        m_suggested.clear();
    }
    for (const Tag &tag : std::as_const(m_suggested)) {
        // Drawn at 40 px with a device pixel ratio of 2, so it shows at 20 logical px, the list's
        // icon size.
        QPixmap dot(40, 40);
        dot.fill(Qt::transparent);
        {
            QPainter p(&dot);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(ColorUtil::fromTag(&tag));
            p.drawEllipse(QRectF(0, 0, 40, 40));
        }
        dot.setDevicePixelRatio(2);
        auto *item = new QListWidgetItem(QIcon(dot), tag.title, m_suggestions);
        item->setToolTip(StringUtil::plainToolTip(tag.title));
    }
    m_suggestions->setVisible(!m_suggested.isEmpty());
    if (!m_suggested.isEmpty()) {
        // Up to five rows show; more scroll.
        const int shown = std::min<int>(int(m_suggested.size()), 5);
        int h = 8;
        for (int i = 0; i < shown; ++i)
            h += m_suggestions->sizeHintForRow(i);
        m_suggestions->setFixedHeight(h);
    }
}

void NewTodoInputWidget::pickSuggestion(int row)
{
    // A stale row, or no current word, does nothing.
    if (row < 0 || row >= m_suggested.size() || m_wordStart < 0)
        return;
    const QString title = m_suggested.at(row).title;
    const int start = m_wordStart;
    // Clamped in case the text is shorter than when the word was found.
    const int end = std::min<int>(m_wordEnd, int(text().size()));
    // Replaces the word between "#" and its end with the title and a space, caret after the space.
    // Example: "buy #fo" with start 5 and end 7 becomes "buy #food "; the space before the caret
    // then hides the list on the next lookup.
    setTextProgrammatically([&] {
        QTextCursor c = m_edit->textCursor();
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        c.insertText(title + QLatin1Char(' '));
        c.clearSelection();
        m_edit->setTextCursor(c);
    });
    // Typing continues in the field after a click on a row.
    m_edit->setFocus(Qt::OtherFocusReason);
}

void NewTodoInputWidget::appendHashTag()
{
    // Example: "call mom" becomes "call mom #"; the refresh at the end of setTextProgrammatically
    // then finds the "#" before the caret and looks up tags for an empty word.
    setTextProgrammatically([this] {
        QTextCursor c = m_edit->textCursor();
        c.movePosition(QTextCursor::End);
        const QString t = text();
        if (!t.isEmpty() && t.back() != QLatin1Char(' '))
            c.insertText(QStringLiteral(" "));
        c.insertText(QStringLiteral("#"));
        m_edit->setTextCursor(c);
    });
    m_edit->setFocus(Qt::OtherFocusReason);
}

void NewTodoInputWidget::confirm()
{
    const QString t = text();
    // An empty text is refused with a toast and nothing changes.
    if (t.isEmpty()) {
        ToastUtil::showError(QStringLiteral("输入内容不能为空"));
        return;
    }
    if (t.size() > MaxLength) {
        ToastUtil::showError(QStringLiteral("不能大于250个字符"));
        return;
    }
    const HashTagSplit split = HashTagUtil::split(t);
    const QStringList names = HashTagUtil::cleanNames(split.names);
    // Each cleaned tag name must be within HashTagUtil::MaxTagLength, or the whole confirm is
    // refused.
    for (const QString &n : names) {
        if (n.size() > HashTagUtil::MaxTagLength) {
            ToastUtil::showError(QStringLiteral("标签不能超过50个字符"));
            return;
        }
    }
    auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
    const QString previousTitle = draft.title;
    // insertNewTodoItem reads the title from the draft, so it is set first and restored on
    // failure.
    draft.title = split.pruText();
    if (!insertNewTodoItem(names))
        draft.title = previousTitle;
}

bool NewTodoInputWidget::insertNewTodoItem(const QStringList &tags)
{
    DatabaseProvider &database = DatabaseProvider::current();
    auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
    const auto &global = ThemeWrapper::of<GlobalSettingProvider>();
    // The list is checked against the database at insert time, not when it was chosen.
    const std::optional<Category> list = storedList(draft.category);

    TodosCompanion c;
    c.parentIndexId = draft.parentIndexId;
    // An empty index id stores the task in the inbox.
    c.categoryIndexId = list ? list->categoryIndexId : QString();
    c.importantLevel = draft.importantLevel;
    c.generateTime = Clock::currentMSecsSinceEpoch();
    c.completeTime = 0;
    c.focusLength = 0;
    c.title = draft.title;
    c.content = QString();
    copyDateTimeFields(draft, c);
    c.complete = false;
    c.hasSubTodos = false;

    InsertTodoOptions options;
    options.tags = tags;
    QString key;
    try {
        // A thrown error is logged and shown as a toast; an empty key is a refusal reported
        // elsewhere, so no toast is added.
        key = database.insertTodoCompanion(c, options);
    } catch (const std::exception &e) {
        Log::d(QStringLiteral("insert todo failed: ") + QString::fromUtf8(e.what()));
        ToastUtil::showError(QStringLiteral("添加失败"));
        return false;
    }
    if (key.isEmpty())
        return false; // refused: the facade has told the user

    // The success toast is shown only for the main input and only when the global setting asks for
    // it.
    if (global.showToastWhenInsert && m_inputId == 0) {
        const QString name = list ? list->title : S::of().inbox();
        ToastUtil::showSuccess(QStringLiteral("已添加至『") + name + QStringLiteral("』"), 1);
    }
    // Cleared inside setTextProgrammatically so the length check and its toast do not run; then
    // the input hides and the draft is notified and cleared for this input id.
    setTextProgrammatically([this] { m_edit->clear(); });
    m_edit->clearFocus();
    if (m_inputId == 0)
        draft.ifShowTodoInput = false;
    else
        draft.ifShowSubTodoInput = false;
    draft.changeTodoNotify();
    draft.clear(this, m_inputId);
    return true;
}

void NewTodoInputWidget::dismiss()
{
    // Every input with this id drops the focus before the input hides.
    eventBus().fire(TodoInputFocusEvent{false, m_inputId});
    auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
    if (m_inputId == 0)
        draft.ifShowTodoInput = false;
    else
        draft.ifShowSubTodoInput = false;
    draft.changeTodoNotify();
    emit dismissed();
}

void NewTodoInputWidget::openImportanceDialog()
{
    DialogUtil::showBottomSingleSelectDialog(
        this, {QStringLiteral("普通"), QStringLiteral("重要"), QStringLiteral("非常重要")}, [](int index) {
            // Indices 0 to 2 become the importance level; any other index leaves the draft
            // unchanged.
            if (index < 0 || index > 2)
                return;
            auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
            draft.importantLevel = index;
            draft.changeTodoNotify();
        });
}

void NewTodoInputWidget::setDraftList(const std::optional<Category> &list)
{
    // Goes through the provider's setter rather than writing the field directly.
    ThemeWrapper::of<NewTodoInputProvider>().setSelectedCategory(list);
}

void NewTodoInputWidget::clearDraftDates()
{
    // Every date, repeat and reminder field goes back to empty: dates 0, times -1, repeatPeriod 1,
    // no selected date, then a single notify.
    auto &d = ThemeWrapper::of<NewTodoInputProvider>();
    d.isPeriod = d.isAllDay = d.isJumpWeekends = false;
    d.dateYear = d.dateMonth = d.dateDay = 0;
    d.dateYear2 = d.dateMonth2 = d.dateDay2 = 0;
    d.timeHour = d.timeMinute = d.timeHour2 = d.timeMinute2 = -1;
    d.todoNoticeList.clear();
    d.selectedWeeks.clear();
    d.selectedMonths.clear();
    d.repeatMode = d.lunarMode = d.endMode = 0;
    d.endDateYear = d.endDateMonth = d.endDateDay = 0;
    d.festivalMode = d.workMode = 0;
    d.selectedYearsMonth = d.selectedYearsDay = d.selectedYearsMonthLunar = d.selectedYearsDayLunar = 0;
    d.endCount = 0;
    d.repeatPeriod = 1;
    d.selectedDate.reset();
    d.changeTodoNotify();
}

void NewTodoInputWidget::openListChooser()
{
    // The lists only: no date modes, no tags.
    DialogUtil::showCategorySelectDialog(this, ThemeWrapper::of<NewTodoInputProvider>().category,
                                         [](const std::optional<Category> &list) {
                                             ThemeWrapper::of<NewTodoInputProvider>().setSelectedCategory(list);
                                         });
}

void NewTodoInputWidget::openDateDialog()
{
    // The dialog opens at the draft's current choice; the confirmed entity is copied back into the
    // draft.
    auto entity = std::make_shared<DateTimeSelectEntity>();
    copyDateTimeFields(ThemeWrapper::of<NewTodoInputProvider>(), *entity);
    DialogUtil::dateTimeRepeatModeSelect(
        this, entity,
        [](std::shared_ptr<DateTimeSelectEntity> confirmed) {
            auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
            copyDateTimeFields(*confirmed, draft);
            // Year 0 (no date) or an impossible day, such as 30 February, leaves no selected date.
            const QDate day(int(draft.dateYear), int(draft.dateMonth), int(draft.dateDay));
            if (draft.dateYear > 0 && day.isValid())
                draft.selectedDate = day.startOfDay();
            else
                draft.selectedDate.reset();
            draft.changeTodoNotify();
        },
        [] { clearDraftDates(); });
}

bool NewTodoInputWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Keys are taken only while the suggestions show; otherwise the field handles them as usual.
    if (watched == m_edit && event->type() == QEvent::KeyPress && !m_suggestions->isHidden() &&
        takeSuggestionKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool NewTodoInputWidget::takeSuggestionKey(QKeyEvent *event)
{
    // Any modifier other than keypad leaves the key to the field, so Ctrl+Return still confirms.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const int count = m_suggestions->count();
    const int row = m_suggestions->currentRow();
    switch (event->key()) {
    case Qt::Key_Down:
        // From the text to the first suggestion, then down to the last.
        m_suggestions->setCurrentRow(std::min(row + 1, count - 1));
        break;
    case Qt::Key_Up:
        // Up from the first goes back to the text.
        if (row < 0)
            return false;
        // From row 0 this sets row -1, which clears the choice and hands Up and Return back to the
        // text.
        m_suggestions->setCurrentRow(row - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a suggestion chosen Return is the text's own.
        if (row < 0)
            return false;
        pickSuggestion(row);
        break;
    case Qt::Key_Tab:
        // Tab completes with the chosen suggestion, or the first.
        pickSuggestion(std::max(row, 0));
        break;
    default:
        return false;
    }
    // Keeps the chosen row in view when more than five rows exist.
    if (QListWidgetItem *item = m_suggestions->currentItem())
        m_suggestions->scrollToItem(item);
    event->accept();
    return true;
}

void NewTodoInputWidget::keyPressEvent(QKeyEvent *event)
{
    // Escape also dismisses when the focus is elsewhere in the widget, such as on a button.
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}


// ---- the container ----

NewTodoInputContainer::NewTodoInputContainer(int inputId, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NewTodoInputContainer"));
    // The input id is kept as a property on the container.
    setProperty("inputId", inputId);
    m_input = new NewTodoInputWidget(inputId, this);
    connect(&ThemeWrapper::of<NewTodoInputProvider>(), &ChangeNotifier::changed, this,
            &NewTodoInputContainer::follow);
    // Applies the draft's current state once, before any change arrives.
    follow();
}

void NewTodoInputContainer::follow()
{
    const auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
    const bool open = inputId() == 0 ? draft.ifShowTodoInput : draft.ifShowSubTodoInput;
    // Acts only when the visibility differs from the draft flag; on opening it raises itself above
    // its siblings and places the input.
    if (isHidden() == open) {
        setVisible(open);
        if (open) {
            raise();
            place();
        }
    }
}

void NewTodoInputContainer::place()
{
    // A container smaller than twice Margin leaves the input where it was.
    const QRect area = rect().adjusted(Margin, Margin, -Margin, -Margin);
    if (area.width() <= 0 || area.height() <= 0)
        return;
    // The input's hint height, capped to the area, centred vertically. Example: area height 500
    // and hint 140 put it 180 px below the area's top.
    const int h = std::min(m_input->sizeHint().height(), area.height());
    m_input->setGeometry(area.x(), area.y() + (area.height() - h) / 2, area.width(), h);
}

void NewTodoInputContainer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Dims the whole page under the input with translucent black.
    p.fillRect(rect(), QColor(0, 0, 0, 0x8A));
}

void NewTodoInputContainer::mousePressEvent(QMouseEvent *event)
{
    // A press outside the input dismisses it; presses on the input pass on.
    if (!m_input->geometry().contains(event->position().toPoint())) {
        m_input->dismiss();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void NewTodoInputContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The input's place depends on the container's size.
    place();
}

bool NewTodoInputContainer::event(QEvent *event)
{
    // The input grew or shrank (its text, its suggestions).
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}
