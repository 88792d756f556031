/*
 * Defines the kestu category; builds with QT_NO_DEBUG drop its debug messages.
 */
#include "log.h"

#ifdef QT_NO_DEBUG
Q_LOGGING_CATEGORY(lcKestu, "kestu", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcKestu, "kestu")
#endif
