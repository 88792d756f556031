#pragma once
#include <QWidget>
#include <functional>

// The question between two phases of the focus timer: a bold title, an icon in the
// accent colour, a muted message and one or two actions (the second one suggested).
class TomatoDialog : public QWidget {
    Q_OBJECT
public:
    using Effect = std::function<void()>;
    struct Content {
        QString title;
        QString icon; // a line icon of assets/icons/material
        QString message;
        QString firstText; // empty: one action only
        Effect firstEffect;
        QString secondText;
        Effect secondEffect;
    };

    explicit TomatoDialog(const Content &content, QWidget *parent = nullptr);

    // Runs when an action is chosen, with that action's effect.
    std::function<void(const Effect &)> onAction;

private:
    Content m_content;
};
