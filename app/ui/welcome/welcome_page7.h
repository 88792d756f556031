#pragma once
#include "starter_options.h"
#include "welcome_choice_page.h"

#include <vector>

class CategoryExampleWidget;

// Onboarding page 7: the starter lists. "确认添加" creates the chosen lists under the
// keys "<userId>_<key>"; either button finishes the page.
class WelcomePage7 : public WelcomeChoicePage {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 180;

    explicit WelcomePage7(QWidget *parent = nullptr);

    std::vector<CategorySelect> &options() { return m_options; }
    QList<CategoryExampleWidget *> tiles() const;

protected:
    void doConfirm() override;
    void doSkip() override;

private:
    std::vector<CategorySelect> m_options; // never resized: the tiles refer to its entries
};
