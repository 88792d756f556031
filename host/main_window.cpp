/*
 * Builds the main window from its generated interface, then embeds the engine's view. Quit closes
 * every window. awakeFromNib must run before handOver can open links; until then handOver only
 * brings the window forward.
 */
#include "main_window.h"

#include "register_platform_plugins.h"
#include "ui_main_window.h"

#include <QApplication>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), m_ui(std::make_unique<Ui::MainWindow>())
{
    m_ui->setupUi(this);
    // With quitting on the last closed window turned on, closing all windows ends the event loop.
    connect(m_ui->actionQuit, &QAction::triggered, qApp, &QApplication::closeAllWindows);
}

MainWindow::~MainWindow() = default;

void MainWindow::awakeFromNib(EngineViewCreateFn create)
{
    m_view = create(nullptr);
    const QRect frame = geometry();
    setCentralWidget(m_view->widget());
    // Installing the view may resize the window; the interface description's frame wins.
    setGeometry(frame);
    registerPlatformPlugins(m_view);
}

void MainWindow::handOver(const QStringList &arguments)
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    if (m_view)
        m_view->openLink(arguments);
}
