/*
 * Builds record keys that begin with the signed-in user's id, or -1 when none is stored. There are
 * three kinds: random keys made from the time and a 10-character random string, name-derived keys
 * from a version-5 UUID, and starter-list keys from a plain name. The recognisers tell the shared
 * kinds apart by their shape alone. The file also wraps Qt's MD5 and version-4 UUID helpers.
 */
#include "generate_util.h"

#include "clock.h"
#include "sp_keys.h"
#include "sp_util.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUuid>

namespace {
const char kAlphabet[] = "1234567890qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM";
// sizeof counts the terminating zero byte, so one is subtracted.
constexpr int kAlphabetSize = sizeof(kAlphabet) - 1;
static_assert(kAlphabetSize == 62);
} // namespace

QString GenerateUtil::generateIndexId()
{
    const qint64 userId = SpUtil::getData<qint64>(SpKeys::userId, -1);
    return QString::number(userId) + u'_' + QString::number(Clock::currentMSecsSinceEpoch()) + u'_'
        + generateRandomStr();
}

QString GenerateUtil::derivedIndexId(const QString &name)
{
    // A fixed namespace makes the same name give the same UUID on every device; changing it would
    // change every derived key.
    static const QUuid kNamespace(QStringLiteral("6f1c2a4e-93d5-4b7a-8e0f-5c2d9b1a7e34"));
    const qint64 userId = SpUtil::getData<qint64>(SpKeys::userId, -1);
    return QString::number(userId) + u'_' + QUuid::createUuidV5(kNamespace, name).toString(QUuid::WithoutBraces);
}

bool GenerateUtil::isDerivedIndexId(const QString &indexId)
{
    constexpr qsizetype kUuidLength = 36;
    // The character just before the last 36, the length of a UUID without braces, must be an
    // underscore, with at least one character before it.
    if (indexId.size() <= kUuidLength || indexId.at(indexId.size() - kUuidLength - 1) != u'_')
        return false;
    const QUuid uuid = QUuid::fromString(QStringView(indexId).right(kUuidLength));
    // createUuidV5 hashes with SHA-1, so version Sha1 marks a derived key; a generated key ends in
    // 10 random characters and fails the underscore or parse test.
    return !uuid.isNull() && uuid.version() == QUuid::Sha1;
}

QString GenerateUtil::starterListIndexId(const QString &name)
{
    return QString::number(SpUtil::getData<qint64>(SpKeys::userId, -1)) + u'_' + name;
}

bool GenerateUtil::isStarterListIndexId(const QString &indexId)
{
    // Generated keys have a second "_" and digits after the first, derived ones a UUID.
    const qsizetype cut = indexId.indexOf(u'_');
    // Requires a non-empty prefix and a non-empty name after the first underscore.
    if (cut <= 0 || cut == indexId.size() - 1)
        return false;
    bool isNumber = false;
    indexId.left(cut).toLongLong(&isNumber);
    if (!isNumber)
        return false;
    // Example: "1024_work" passes, while "1024_Work" fails on the capital letter.
    for (qsizetype i = cut + 1; i < indexId.size(); ++i)
        if (indexId.at(i) < u'a' || indexId.at(i) > u'z')
            return false;
    return true;
}

bool GenerateUtil::isSharedIndexId(const QString &indexId)
{
    return isDerivedIndexId(indexId) || isStarterListIndexId(indexId);
}

QString GenerateUtil::generateRandomStr()
{
    QString out;
    out.reserve(10);
    for (int i = 0; i < 10; ++i)
        out += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(kAlphabetSize)]);
    return out;
}

QString GenerateUtil::generateMd5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString GenerateUtil::generateUuidV4()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
