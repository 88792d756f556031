#include "media_util.h"

#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"

#include <QUrl>
#include <memory>

namespace {

std::unique_ptr<AudioPlayer> &current()
{
    static std::unique_ptr<AudioPlayer> player;
    return player;
}

} // namespace

QCoro::Task<> MediaUtil::initAudioPlayer()
{
    auto *plugin = PluginRegistry::get<AudioPlayerInterface>();
    if (!plugin) {
        current().reset();
        co_return;
    }
    // The earlier player goes only once the new one is there.
    std::unique_ptr<AudioPlayer> player(plugin->createPlayer());
    if (current())
        current()->stop();
    current() = std::move(player);
    if (!current())
        co_return;
    current()->setSource(QUrl(QString::fromLatin1(kEmptySound)));
    current()->play();
    co_return;
}

QCoro::Task<> MediaUtil::releaseAudioPlayer()
{
    if (auto player = std::move(current()))
        player->stop();
    co_return;
}

AudioPlayer *MediaUtil::audioPlayer()
{
    return current().get();
}
