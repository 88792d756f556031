// The tag choice of DialogUtil.
#include "dialog_util.h"

#include "dialog_route.h"
#include "ui/todo/tag_picker.h"

void DialogUtil::showTagSelectDialog(const QWidget *context, const QList<Tag> &currentTags,
                                     std::function<void(const QList<Tag> &)> onConfirm,
                                     std::function<void(const QString &)> onCancel)
{
    // The callbacks move into the picker. Only barrierDismissible is set on the options, so the
    // other fields keep their initial values. The call returns without waiting.
    auto *picker = new TagPicker(currentTags, std::move(onConfirm), std::move(onCancel));
    DialogRoute::Options o;
    o.barrierDismissible = true;
    DialogRoute::open(context, picker, o);
}
