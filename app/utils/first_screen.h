#pragma once
// The root page's first frame. While it is awaited, what the first screen doesn't show
// waits for it: a page built for that frame reads only what it shows and asks for the rest
// with whenShown().
#include <QObject>
#include <functional>

namespace FirstScreen {

// The root page is building the screen it opens on; its first frame is awaited.
void begin();
// Whether a first frame is awaited.
bool pending();
// Runs `work` through the event loop once the first frame is on the screen (soon, when
// none is awaited), unless `context` is gone by then.
void whenShown(QObject *context, std::function<void()> work);
// The first frame is on the screen (or will never be): the waiting work runs.
void shown();

} // namespace FirstScreen
