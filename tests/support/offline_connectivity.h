#pragma once
// A network that is never reachable, for tests that publish it as the connectivity
// plug-in: the uploads that writes append end at once instead of reaching a server.
#include "engine/plugin_interfaces.h"

#include <QObject>

class OfflineConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return Reachability::Disconnected; }
};
