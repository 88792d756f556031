#pragma once
#include "engine_api.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QStackedLayout;

// The view that hosts the planner. It plays the part of the embedded engine: the host
// registers the platform plug-ins through it, then it runs the library's entry once on
// the event loop and shows the root view that the entry installs.
class EngineView : public QWidget, public EngineViewHandle {
    Q_OBJECT
public:
    using Entry = std::function<void(EngineView *)>;

    // The smallest view in which every tab's layout is whole: the side rail with its
    // avatar, the task list's column wide enough for a title on one line beside its list's
    // name, the search page beside the task details, the Velk board's title whole. The
    // view keeps it as its minimum, and so does the main window.
    static constexpr QSize kMinimumSize{640, 560};

    // `entry` defaults to the library's own `main`.
    explicit EngineView(QWidget *parent = nullptr, Entry entry = {});
    ~EngineView() override;

    // The view of the running application, if any.
    static EngineView *current();

    QWidget *widget() override { return this; }
    PluginRegistrar *registrarForPlugin(const QString &key) override;
    void openLink(const QStringList &arguments) override;

    void setRootView(QWidget *root);
    QWidget *rootView() const;

    int entryRuns() const { return m_entryRuns; }
    // How many plug-ins were registered when the entry ran.
    int pluginsAtEntry() const { return m_pluginsAtEntry; }

    // The background of the theme that the stored settings call for, as the window shows
    // it before the root view's first frame.
    static QColor startBackground();

signals:
    void entryStarted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void runEntry();

    Entry m_entry;
    std::vector<std::unique_ptr<PluginRegistrar>> m_registrars;
    QStackedLayout *m_stack;
    QPointer<QWidget> m_root;
    QColor m_startBackground;
    int m_entryRuns = 0;
    int m_pluginsAtEntry = -1;
};
