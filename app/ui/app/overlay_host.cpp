/*
 * Resolves the overlay host: the registered widget while it lives, else the context's window, else
 * the engine view.
 */
#include "overlay_host.h"

#include "engine/engine_view.h"

#include <QPointer>

namespace {
QPointer<QWidget> g_host;
} // namespace

QWidget *OverlayHost::get(const QWidget *context)
{
    if (g_host)
        return g_host;
    if (context)
        return context->window();
    return EngineView::current();
}

void OverlayHost::set(QWidget *host)
{
    g_host = host;
}
