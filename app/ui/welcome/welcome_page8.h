#pragma once
#include "starter_options.h"
#include "welcome_choice_page.h"

#include <vector>

class TodoExampleWidget;

// Onboarding page 8, the last one: the repeating starter tasks. "确认添加" creates the
// chosen tasks, each dated by the repeat engine and filed in its starter list; either
// button finishes the onboarding.
class WelcomePage8 : public WelcomeChoicePage {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 300;

    explicit WelcomePage8(QWidget *parent = nullptr);

    std::vector<TodoSelect> &options() { return m_options; }
    QList<TodoExampleWidget *> tiles() const;

protected:
    void doConfirm() override;
    void doSkip() override;

private:
    std::vector<TodoSelect> m_options; // never resized: the tiles refer to its entries
};
