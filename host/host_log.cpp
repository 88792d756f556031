/*
 * Defines the kestu category; builds without debug output show info messages and above.
 */
#include "host_log.h"

#ifdef QT_NO_DEBUG
Q_LOGGING_CATEGORY(lcHost, "kestu", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcHost, "kestu")
#endif
