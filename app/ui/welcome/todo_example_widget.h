#pragma once
#include "welcome_choice_page.h"

struct TodoSelect;

// The tile of one starter task: its title at the left, its repeat text at the right.
class TodoExampleWidget : public WelcomeChoiceTile {
    Q_OBJECT
public:
    explicit TodoExampleWidget(TodoSelect &option, QWidget *parent = nullptr);

    const TodoSelect &option() const { return m_option; }
    // The title and the repeat text as drawn at the current width: each whole while both fit,
    // else cut with an ellipsis, the repeat text keeping at least half of the room.
    QStringList shownTexts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Layout {
        QString title, repeat;
        QRect titleRect, repeatRect;
    };
    Layout layoutTexts() const;
    TodoSelect &m_option;
};
