#include "my_app.h"

#include "generated/l10n.h"

#include <QLabel>
#include <QVBoxLayout>

MyApp::MyApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MyApp"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(S::of(this).appName(), this);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
}
