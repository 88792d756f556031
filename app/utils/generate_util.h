#pragma once
#include <QString>

class GenerateUtil {
public:
    // "<userId>_<milliseconds>_<10 random characters>": the key of every synced record.
    static QString generateIndexId();
    // 10 characters drawn from the 62 digits and letters.
    static QString generateRandomStr();
    // MD5 of the UTF-8 bytes as 32 lower-case hexadecimal digits.
    static QString generateMd5(const QString &text);
    // A random version-4 UUID in its canonical 36-character form.
    static QString generateUuidV4();
};
