#pragma once
// One block of the Velk board: the overdue block ("已过期") or the block of one period. It
// reads its own live list of key tasks, anew at each build, so that the period starts are
// those of that build; shows a header with the title, the number of entries and a fold
// arrow, and below it the rows, a panel that invites the user to add key tasks, or a panel
// that congratulates when every key task is done. The overdue block shows only while it
// holds an open entry and warns once about them.
#include "db/live_query.h"
#include "db/todo_with_category.h"

#include <QWidget>
#include <functional>
#include <memory>

class BigButton;
class GroupTitleBarWidget;
class OverlayTimer;
class QLabel;
class QVBoxLayout;
class VelkRowList;

class VelkBlockWidget : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        int velkType = 1;     // 0 for the overdue block, else 1 day .. 5 year
        bool overdue = false; // true only for the overdue block
        std::function<bool()> shown;
        std::function<bool()> expanded;
        std::function<void()> onHeaderTap;
    };

    enum class Content { None, Empty, Rows, AllDone };

    explicit VelkBlockWidget(Options options, QWidget *parent = nullptr);
    ~VelkBlockWidget() override;

    // Asks the database for the list again, with the period starts of now.
    void rebuild();

    // The period word of a type: 0 "", 1 "今天", 2 "本周", 3 "本月", 4 "本季", 5 "今年".
    static QString getVelkText(int velkType);
    // The overdue warning's pieces for n open entries.
    static QString warningTitle(int open);
    static QString warningContent(int open);
    static QString warningSubContent();

    static constexpr int kWarningDelayMs = 100;

    // ---- for the tests ----
    const Options &options() const { return m_options; }
    bool blockShown() const { return m_blockShown; }
    int count() const { return int(m_items.size()); }
    int openCount() const { return m_open; }
    Content content() const { return m_content; }
    GroupTitleBarWidget *header() const { return m_header; }
    VelkRowList *rowList() const { return m_rows; }
    QLabel *panelText() const { return m_panelText; }
    QList<BigButton *> panelButtons() const;
    const QList<TodoWithCategory> &items() const { return m_items; }
    bool warned() const { return m_warned; }
    int builds() const { return m_builds; }

private:
    void onList(const QList<TodoWithCategory> &items);
    void apply();
    void showHeader();
    void showPanel(Content kind);
    void showWarning(const QList<TodoWithCategory> &open, int n, const QString &title);
    void jumpTo(int tab, const QString &toast);

    Options m_options;
    db::Stream<TodoWithCategory> m_stream;
    QList<TodoWithCategory> m_items;
    int m_open = 0;
    bool m_warned = false;
    bool m_blockShown = false;
    int m_builds = 0;
    Content m_content = Content::None;
    std::unique_ptr<OverlayTimer> m_warningTimer;

    QVBoxLayout *m_layout = nullptr;
    GroupTitleBarWidget *m_header = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *m_panelText = nullptr;
    VelkRowList *m_rows = nullptr;
    int m_headerCount = -1;
    bool m_headerExpanded = false;
    int m_panelButtons = -1;
};
