#pragma once
#include <QFuture>
#include <QPromise>

// The future of a dialog that completes once, whichever way the dialog ends: after the
// callback of the button that closed it, or when it was dismissed.
struct DialogCompletion {
    QPromise<void> promise;
    bool done = false;
    DialogCompletion() { promise.start(); }
    void finish()
    {
        if (done)
            return;
        done = true;
        promise.finish();
    }
    static QFuture<void> finished()
    {
        QPromise<void> p;
        p.start();
        p.finish();
        return p.future();
    }
};
