#pragma once
#include <QLoggingCategory>

// The host's debug lines, in the category the planner's own lines use ("kestu"): off unless
// QT_LOGGING_RULES turns kestu.debug on (in builds with debug output, on by default).
Q_DECLARE_LOGGING_CATEGORY(lcHost)
