#pragma once
#include <QColor>
#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>

class QBoxLayout;

// Shorthands that wrap a screen piece. Each returns the wrapper (or the piece itself)
// to be placed where the piece would have gone.
namespace ExtensionWidget {

// The piece inside `padding`.
QWidget *paddingExtension(QWidget *piece, const QMargins &padding);
// The piece inside a tap detector that runs `onTap` on a left click, and on Space or
// Enter when it has the keyboard focus (it is reached with Tab and draws a focus ring).
QWidget *onTap(QWidget *piece, std::function<void()> onTap);
// Adds the piece to `box` as a flexible child with flex 1 that fills its share.
void flexExtension(QBoxLayout *box, QWidget *piece);
// The same when `flex` is true, else the piece added unchanged.
void flexConditionExtension(QBoxLayout *box, QWidget *piece, bool flex);
// The piece inside a box with these properties (each optional).
struct ContainerOptions {
    std::optional<QColor> color;
    std::optional<int> height;
    std::optional<QMargins> padding;
    std::optional<int> width;
};
QWidget *containerExtension(QWidget *piece, const ContainerOptions &options);
// The piece centred.
QWidget *center(QWidget *piece);

} // namespace ExtensionWidget
