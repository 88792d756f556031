// The list chooser and the list and tag editors of DialogUtil.
#include "dialog_util.h"

#include "dialog_parts.h"
#include "dialog_route.h"
#include "provider/database_provider.h"
#include "todo_select_sheet.h"
#include "ui/app/app_style.h"
#include "ui/common/color_picker_dialog.h"
#include "ui/common/focus_ring.h"
#include "ui/todo/selected_category_tag_widget.h"
#include "utils/clock.h"
#include "utils/color_util.h"
#include "utils/string_util.h"
#include "utils/text_limit.h"
#include "utils/toast_util.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace {

constexpr int kNameLimit = 10;

QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The dot after the editor's title: a filled circle in the current colour.
class ColorDot : public QAbstractButton {
public:
    explicit ColorDot(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("EditColorDot"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(28, 28);
        setToolTip(QStringLiteral("选择颜色"));
        setAccessibleName(QStringLiteral("选择颜色"));
    }
    void setColor(const QColor &c)
    {
        m_color = c;
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(QRectF(rect()).adjusted(6, 6, -6, -6));
        if (hasFocus())
            FocusRing::paint(p, QRectF(rect()), width() / 2.0);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!FocusRing::clickOnEnter(this, event))
            QAbstractButton::keyPressEvent(event);
    }

private:
    QColor m_color;
};

// The name field's limit applies to what the user adds. Typed or pasted text is taken as
// far as it fits whole in kNameLimit UTF-16 units; a full field takes nothing more. The
// starting text is shown whole even when it is longer (a tag made from a #hashtag, a name
// from another device) and comes back unchanged unless edited: while it is over the
// limit, deleting is allowed and anything that adds text is refused until it fits.
class NameLimitValidator : public QValidator {
public:
    NameLimitValidator(int limit, QObject *parent) : QValidator(parent), m_limit(limit) {}

    // The field's text as it stands now (kept in step with every change of the field).
    void setCurrent(const QString &text) { m_current = text; }

    State validate(QString &input, int &pos) const override
    {
        if (input.size() <= m_limit)
            return Acceptable;
        // What the edit removed from the current text and what it put in its place.
        const QString &before = m_current;
        const qsizetype shorter = std::min(before.size(), input.size());
        qsizetype head = 0;
        while (head < shorter && before.at(head) == input.at(head))
            ++head;
        qsizetype tail = 0;
        while (tail < shorter - head && before.at(before.size() - 1 - tail) == input.at(input.size() - 1 - tail))
            ++tail;
        const QString inserted = input.mid(head, input.size() - head - tail);
        if (inserted.isEmpty())
            return Acceptable; // only deleted: an over-long starting text may shrink
        const qsizetype kept = head + tail; // what stays of the current text
        const QString fits = TextLimit::cut(inserted, int(std::max<qsizetype>(0, m_limit - kept)));
        if (fits.isEmpty())
            return Invalid;
        input = input.left(head) + fits + input.right(tail);
        pos = int(head + fits.size());
        return Acceptable;
    }

private:
    int m_limit;
    QString m_current;
};

// The content of the list and tag editors. `withParent` adds the parent chip.
class EditNameDialog : public QWidget {
public:
    using Confirm = std::function<void(const QString &, const std::optional<Category> &, const QString &)>;

    EditNameDialog(const QString &title, const QString &hint, const EditCategoryOptions &o, bool withParent,
                   DialogUtil::Callback onCancel, Confirm onConfirm)
        : m_parent(o.parentCategory), m_this(o.thisCategory)
    {
        setObjectName(withParent ? QStringLiteral("EditCategoryDialog") : QStringLiteral("EditTagDialog"));
        const ThemeData &t = AppStyle::theme();
        m_color = o.color;
        if (m_color.isEmpty()) {
            const auto &palette = ColorUtil::palette();
            const qint64 index = Clock::currentMSecsSinceEpoch() % qint64(palette.size());
            m_color = QString::number(palette.at(size_t(std::max<qint64>(0, index))), 16);
        }
        QVBoxLayout *body = nullptr;
        QHBoxLayout *buttons = nullptr;
        QWidget *frame = dialog_parts::makeAlert(QString(), &body, &buttons);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(frame);
        frame->setParent(this);

        // Title row: the title, then the colour dot.
        auto *titleRow = new QHBoxLayout;
        auto *titleLabel = new QLabel(title, frame);
        titleLabel->setObjectName(QStringLiteral("DialogTitle"));
        titleLabel->setTextFormat(Qt::PlainText);
        titleLabel->setFont(AppStyle::font(16, true));
        titleRow->addWidget(titleLabel);
        m_dot = new ColorDot(frame);
        m_dot->setColor(ColorUtil::fromString(m_color));
        titleRow->addWidget(m_dot);
        titleRow->addStretch(1);
        body->addLayout(titleRow);
        QObject::connect(m_dot, &QAbstractButton::clicked, this, [this] {
            QPointer<EditNameDialog> self(this);
            ColorPickerDialog::open(this, QColor::fromRgba(ColorPickerDialog::kStartColor), [self](const QColor &c) {
                if (!self)
                    return;
                self->m_color = QString::number(c.rgba(), 16);
                self->m_dot->setColor(ColorUtil::fromString(self->m_color));
            });
        });

        // The name: one line, at most ten characters typed, counted.
        m_field = new QLineEdit(frame);
        m_field->setObjectName(QStringLiteral("EditNameField"));
        m_field->setPlaceholderText(hint);
        m_field->setFont(AppStyle::font(14));
        m_field->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid %1;border-radius:4px;padding:8px;}")
                                   .arg(rgba(t.secondary)));
        QPalette fp = m_field->palette();
        QColor hintColor = t.bodyTextColor;
        hintColor.setAlphaF(0.6f);
        fp.setColor(QPalette::PlaceholderText, hintColor);
        m_field->setPalette(fp);
        m_field->setText(o.initText);
        auto *limit = new NameLimitValidator(kNameLimit, m_field);
        limit->setCurrent(m_field->text());
        QObject::connect(m_field, &QLineEdit::textChanged, limit, &NameLimitValidator::setCurrent);
        m_field->setValidator(limit);
        body->addWidget(m_field);
        auto *counter = new QLabel(frame);
        counter->setObjectName(QStringLiteral("EditNameCounter"));
        counter->setAlignment(Qt::AlignRight);
        counter->setFont(AppStyle::font(12));
        body->addWidget(counter);
        auto count = [counter](const QString &s) { counter->setText(QStringLiteral("%1/%2").arg(s.size()).arg(kNameLimit)); };
        count(m_field->text());
        QObject::connect(m_field, &QLineEdit::textChanged, counter, count);

        if (withParent) {
            body->addSpacing(8);
            auto *row = new QHBoxLayout;
            auto *label = new QLabel(QStringLiteral("父清单："), frame);
            label->setFont(AppStyle::font(14));
            row->addWidget(label);
            m_chip = new QPushButton(frame);
            m_chip->setObjectName(QStringLiteral("ParentChip"));
            m_chip->setCursor(Qt::PointingHandCursor);
            m_chip->setFont(AppStyle::font(13));
            m_chip->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:4px;"
                                                 "padding:4px 10px;}")
                                      .arg(rgba(t.secondary)));
            row->addWidget(m_chip);
            row->addStretch(1);
            body->addLayout(row);
            showParent();
            QObject::connect(m_chip, &QPushButton::clicked, this, [this] { chooseParent(); });
        }

        auto *cancel = dialog_parts::cancelButton(QStringLiteral("取消"), frame);
        auto *ok = dialog_parts::confirmButton(QStringLiteral("确定"), frame);
        buttons->addWidget(cancel);
        buttons->addWidget(ok);
        dialog_parts::closeThen(cancel, std::move(onCancel));
        QObject::connect(ok, &QPushButton::clicked, this, [this, onConfirm] {
            const QString name = m_field->text();
            if (name.isEmpty()) {
                ToastUtil::showError(QStringLiteral("输入不能为空"));
                return;
            }
            // The answer is written before the editor closes: when its write is refused (the
            // facade has told the user), the editor stays open with what was typed in it.
            const QPointer<EditNameDialog> self(this);
            const auto &database = DatabaseProvider::current();
            const int failuresBefore = database.saveFailures();
            const auto parent = m_parent;
            const QString color = m_color;
            if (onConfirm)
                onConfirm(name, parent, color);
            if (!self || database.saveFailures() != failuresBefore)
                return;
            if (auto *route = DialogRoute::of(this))
                route->close();
        });
        // Return in the field reaches the dialog, which presses "确定".
    }

    QLineEdit *field() const { return m_field; }

private:
    void showParent() { m_chip->setText(m_parent ? StringUtil::buttonText(m_parent->title) : QStringLiteral("无")); }

    void chooseParent()
    {
        QPointer<EditNameDialog> self(this);
        CategorySelectOptions o;
        o.onlySelect = true;
        DialogUtil::showCategorySelectDialog(
            this, m_parent,
            [self](const std::optional<Category> &c) {
                if (!self)
                    return;
                // Neither the list itself nor one of its own sub-lists.
                if (self->m_this && !SelectedCategoryTagWidget::canBeParent(c, *self->m_this)) {
                    ToastUtil::showError(SelectedCategoryTagWidget::selfParentText());
                    return;
                }
                self->m_parent = c;
                self->showParent();
            },
            o);
    }

    QString m_color;
    std::optional<Category> m_parent;
    std::optional<Category> m_this;
    ColorDot *m_dot = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_chip = nullptr;
};

void openEditor(const QWidget *context, EditNameDialog *dialog)
{
    DialogRoute::open(context, dialog);
    dialog->field()->setFocus();
}

// The header of the focus timer's task choice opens the chooser of lists and tags; the
// choice changes (and stores) what the task list shows too.
const bool s_headerTapInstalled = [] {
    TodoSelectSheet::setHeaderTapHandler([](QWidget *sheet) {
        auto &database = DatabaseProvider::current();
        CategorySelectOptions o;
        o.chooseTag = database.selectedTag;
        o.enableTag = true;
        o.onTagTapCallback = [](const Tag &tag) { DatabaseProvider::current().setSelectedTag(tag); };
        DialogUtil::showCategorySelectDialog(
            sheet, database.selectedCategory,
            [](const std::optional<Category> &c) { DatabaseProvider::current().setSelectedCategory(c); }, o);
    });
    return true;
}();

} // namespace

void DialogUtil::showCategorySelectDialog(const QWidget *context, const std::optional<Category> &chooseCategory,
                                          std::function<void(const std::optional<Category> &)> onCategoryTapCallback,
                                          const CategorySelectOptions &options)
{
    QVBoxLayout *body = nullptr;
    QHBoxLayout *buttons = nullptr;
    QWidget *root = dialog_parts::makeAlert(QString(), &body, &buttons);
    root->setObjectName(QStringLiteral("CategorySelectDialog"));
    body->addWidget(new SelectedCategoryTagWidget(chooseCategory, std::move(onCategoryTapCallback), options, root), 1);
    // "取消": the secondary colour, bold, 14.
    auto *cancel = dialog_parts::confirmButton(QStringLiteral("取消"), root);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    DialogRoute::setDefaultButton(cancel, false); // the look of a confirming button, not its part
    buttons->addWidget(cancel);
    dialog_parts::closeThen(cancel, {});
    DialogRoute::Options o;
    o.barrierDismissible = true;
    DialogRoute::open(context, root, o);
}

void DialogUtil::showEditCategoryDialog(
    const QWidget *context, const QString &hint, Callback onCancel,
    std::function<void(const QString &, const std::optional<Category> &, const QString &)> onConfirm,
    const QString &title, const EditCategoryOptions &options)
{
    openEditor(context, new EditNameDialog(title, hint, options, true, std::move(onCancel), std::move(onConfirm)));
}

void DialogUtil::showEditTagDialog(const QWidget *context, const QString &hint, Callback onCancel,
                                   std::function<void(const QString &, const QString &)> onConfirm,
                                   const QString &title, const QString &color, const QString &initText)
{
    EditCategoryOptions o;
    o.color = color;
    o.initText = initText;
    auto confirm = [onConfirm = std::move(onConfirm)](const QString &name, const std::optional<Category> &,
                                                      const QString &c) {
        if (onConfirm)
            onConfirm(name, c);
    };
    openEditor(context, new EditNameDialog(title, hint, o, false, std::move(onCancel), confirm));
}
