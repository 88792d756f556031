#pragma once
#include <QString>

class GenerateUtil {
public:
    // "<userId>_<milliseconds>_<10 random characters>": the key of every synced record.
    static QString generateIndexId();
    // "<userId>_<name-based UUID of `name`>": the key of a record that every device makes
    // alike from the same source (the next occurrence of a repeating task), so that the
    // copies made on two devices are one record.
    static QString derivedIndexId(const QString &name);
    // Whether `indexId` has the form derivedIndexId gives: another device may have made
    // (and uploaded) a record under the same key.
    static bool isDerivedIndexId(const QString &indexId);
    // "<userId>_<name>": the key of a starter list of the onboarding ("1024_work"), which
    // every device of the account makes alike.
    static QString starterListIndexId(const QString &name);
    // Whether `indexId` has that form: the user id, "_", and a name of lower-case letters.
    static bool isStarterListIndexId(const QString &indexId);
    // Whether every device of the account makes records under `indexId` alike (a derived
    // key or a starter list's): the server may hold it though no add of it went out here.
    static bool isSharedIndexId(const QString &indexId);
    // 10 characters drawn from the 62 digits and letters.
    static QString generateRandomStr();
    // MD5 of the UTF-8 bytes as 32 lower-case hexadecimal digits.
    static QString generateMd5(const QString &text);
    // A random version-4 UUID in its canonical 36-character form.
    static QString generateUuidV4();
};
