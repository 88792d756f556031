#pragma once
#include "welcome_choice_page.h"

struct TodoSelect;

// The tile of one starter task: its title at the left, its repeat text at the right.
class TodoExampleWidget : public WelcomeChoiceTile {
    Q_OBJECT
public:
    explicit TodoExampleWidget(TodoSelect &option, QWidget *parent = nullptr);

    const TodoSelect &option() const { return m_option; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TodoSelect &m_option;
};
