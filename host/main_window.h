#pragma once
#include "engine_api.h"

#include <QMainWindow>
#include <memory>

namespace Ui {
class MainWindow;
}

// The main window. Its frame comes from its interface description; once that is
// loaded it embeds the engine's view, keeps its frame and registers the plug-ins.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Embeds the view that `create` makes and registers the platform plug-ins with it.
    void awakeFromNib(EngineViewCreateFn create);
    EngineViewHandle *engineView() const { return m_view; }
    // A later start handed over its command line: the window comes to the front and the
    // engine opens the link.
    void handOver(const QStringList &arguments);

private:
    std::unique_ptr<Ui::MainWindow> m_ui;
    EngineViewHandle *m_view = nullptr;
};
