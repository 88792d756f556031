#pragma once
#include "welcome_choice_page.h"

struct CategorySelect;

// The tile of one starter list: its icon, then its title, in one row (free space 3 : 5
// around the title).
class CategoryExampleWidget : public WelcomeChoiceTile {
    Q_OBJECT
public:
    explicit CategoryExampleWidget(CategorySelect &option, QWidget *parent = nullptr);

    const CategorySelect &option() const { return m_option; }
    QRect iconRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CategorySelect &m_option;
};
