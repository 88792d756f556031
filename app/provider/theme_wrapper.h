#pragma once
#include <QHash>
#include <QObject>
#include <typeindex>

// Holds the app-wide state holders. Each is created at its first lookup and lives until
// the process ends; screens and code outside any screen reach the same instances:
//     ThemeWrapper::of<UserInfoProvider>()
class ThemeWrapper {
public:
    template <class Holder> static Holder &of()
    {
        const std::type_index key(typeid(Holder));
        auto &all = holders();
        auto it = all.find(key);
        if (it == all.end())
            it = all.insert(key, new Holder);
        return *static_cast<Holder *>(it.value());
    }

    // Forgets every holder so the next lookup builds it again from the store (tests only).
    static void resetForTesting();

private:
    static QHash<std::type_index, QObject *> &holders();
};
