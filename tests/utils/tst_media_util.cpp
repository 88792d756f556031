#include "engine/plugin_registry.h"
#include "fake_audio.h"
#include "test_env.h"
#include "utils/media_util.h"

#include <QCoroTask>
#include <QFile>
#include <QtTest>

class TestMediaUtil : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeAudio> audio;

    FakeAudioPlayer *player() const { return static_cast<FakeAudioPlayer *>(MediaUtil::audioPlayer()); }
    void startPlayer()
    {
        QCoro::waitFor(MediaUtil::initAudioPlayer());
        QVERIFY(player());
        player()->stop(); // the player is made at its first use; nothing plays yet
        audio->log.clear();
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        audio = std::make_unique<FakeAudio>();
        PluginRegistry::instance().publish(QStringLiteral("AudioPlayerPlugin"), audio.get());
    }
    void cleanup()
    {
        QCoro::waitFor(MediaUtil::releaseAudioPlayer());
        env.reset();
        audio.reset();
    }

    void finishingSoundIsAnAsset()
    {
        QVERIFY(QFile::exists(QStringLiteral(":/assets/audios/thingsFinish.mp3")));
        QCOMPARE(MediaUtil::assetUrl(QStringLiteral("assets/audios/thingsFinish.mp3")),
                 QUrl(QStringLiteral("qrc:/assets/audios/thingsFinish.mp3")));
        QFile f(QStringLiteral(":/assets/audios/thingsFinish.mp3"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.size() > 1000);
    }

    // An idle player gets the source and plays; a playing one is paused and rewound first.
    void playSteps()
    {
        startPlayer();
        MediaUtil::playThingsFinishAudio();
        QCOMPARE(audio->log, QStringList({QStringLiteral("source qrc:/assets/audios/thingsFinish.mp3"),
                                          QStringLiteral("play")}));
        audio->log.clear();
        MediaUtil::playAudio(QStringLiteral("assets/audios/other.mp3"));
        QCOMPARE(audio->log, QStringList({QStringLiteral("pause"), QStringLiteral("seek 0"),
                                          QStringLiteral("source qrc:/assets/audios/other.mp3"),
                                          QStringLiteral("play")}));
    }

    // Two quick requests: the player is left on the second one, playing.
    void lastAskedWins()
    {
        startPlayer();
        MediaUtil::playAudio(QStringLiteral("assets/audios/first.mp3"));
        MediaUtil::playThingsFinishAudio();
        QCoreApplication::processEvents();
        QCOMPARE(player()->source(), QUrl(QStringLiteral("qrc:/assets/audios/thingsFinish.mp3")));
        QVERIFY(player()->isPlaying());
        QCOMPARE(audio->log.count(QStringLiteral("play")), 2);
    }

    // Before the root page made a player and after it released it, sounds are silent no-ops.
    void noPlayerNoSound()
    {
        MediaUtil::playThingsFinishAudio();
        QVERIFY(audio->log.isEmpty());
        startPlayer();
        QCoro::waitFor(MediaUtil::releaseAudioPlayer());
        QVERIFY(!MediaUtil::audioPlayer());
        audio->log.clear();
        MediaUtil::playThingsFinishAudio();
        QVERIFY(audio->log.isEmpty());
        // The next sign-in's root page makes a new player, and sounds play again.
        startPlayer();
        MediaUtil::playThingsFinishAudio();
        QVERIFY(audio->log.contains(QStringLiteral("play")));
    }
};

QTEST_MAIN(TestMediaUtil)
#include "tst_media_util.moc"
