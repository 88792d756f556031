// Hashtags of a new task's text: names, plain pieces and the text without them, with the
// fixed white-space set (Unicode spaces included, nothing else).
#include "utils/hash_tag_util.h"

#include <QTest>

// Checks HashTagUtil::split, which returns the tag names and the text with the tags cut out. Also
// checks isWhiteSpace, which decides where a tag ends, and cleanNames.
class TstHashTagUtil : public QObject {
    Q_OBJECT
private slots:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // pru is the expected pruText(): the text with each '#' and its name removed, keeping the
        // white space that ended each tag.
        QTest::addColumn<QString>("pru");
        // Both spaces stay, the one before #home and the one that ended it, giving 'buy milk  '.
        QTest::newRow("two tags") << QStringLiteral("buy milk #home #work") << QStringList{"home", "work"}
                                  << QStringLiteral("buy milk  ");
        QTest::newRow("inside a word") << QStringLiteral("a#b c") << QStringList{"b"} << QStringLiteral("a c");
        // A tag runs from its '#' to the next white space, so later '#' signs stay in the name:
        // '#a#b' is one tag 'a#b', and '##x' is '#x'.
        QTest::newRow("hash in a tag") << QStringLiteral("#a#b") << QStringList{"a#b"} << QString();
        QTest::newRow("double hash") << QStringLiteral("##x") << QStringList{"#x"} << QString();
        // A '#' followed at once by white space yields an empty name, which split keeps and
        // cleanNames drops.
        QTest::newRow("lone hash") << QStringLiteral("x # y") << QStringList{""} << QStringLiteral("x  y");
        QTest::newRow("ideographic space") << QStringLiteral("工作 #学习\u3000阅读") << QStringList{"学习"}
                                           << QStringLiteral("工作 \u3000阅读");
        QTest::newRow("no-break space") << QStringLiteral("#a\u00a0b") << QStringList{"a"} << QStringLiteral("\u00a0b");
        QTest::newRow("line break") << QStringLiteral("#a\nb #c") << QStringList{"a", "c"} << QStringLiteral("\nb ");
        QTest::newRow("zero-width no-break") << QStringLiteral("#a\ufeffb") << QStringList{"a"}
                                             << QStringLiteral("\ufeffb");
        // Not white space here although some engines call them so.
        QTest::newRow("zero-width space") << QStringLiteral("#a\u200bb") << QStringList{"a\u200bb"} << QString();
        QTest::newRow("next line") << QStringLiteral("#a\u0085b") << QStringList{"a\u0085b"} << QString();
        QTest::newRow("none") << QStringLiteral("plain") << QStringList{} << QStringLiteral("plain");
        // Empty text gives no names and an empty pruText.
        QTest::newRow("empty") << QString() << QStringList{} << QString();
    }
    void split()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QString, pru);
        const HashTagSplit s = HashTagUtil::split(text);
        QCOMPARE(s.names, names);
        QCOMPARE(s.pruText(), pru);
    }

    void whiteSpaceSet()
    {
        // Exactly the listed code units, checked against the regular expression too.
        QList<char16_t> ws;
        // The set has 25 code units: 0x09 to 0x0D, space, no-break space, 0x1680, 0x2000 to 0x200A
        // and the six listed after them.
        for (char16_t c = 0x09; c <= 0x0D; ++c)
            ws << c;
        ws << 0x20 << 0xA0 << 0x1680;
        for (char16_t c = 0x2000; c <= 0x200A; ++c)
            ws << c;
        ws << 0x2028 << 0x2029 << 0x202F << 0x205F << 0x3000 << 0xFEFF;
        // Every BMP code unit is tried. Surrogates are skipped because a lone one does not make a
        // valid character in the test text.
        for (int c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const char16_t u = char16_t(c);
            const bool expected = ws.contains(u);
            QCOMPARE(HashTagUtil::isWhiteSpace(u), expected);
            const QString text = QStringLiteral("#a") + QChar(u) + QStringLiteral("b");
            const QStringList names = HashTagUtil::split(text).names;
            // For '#' the text becomes '#a#b', a single tag, so only the isWhiteSpace check above
            // applies to it.
            if (u == u'#')
                continue;
            QVERIFY2((names.value(0) == QStringLiteral("a")) == expected, qPrintable(QString::number(c, 16)));
        }
    }

    void cleanNames()
    {
        // Empty names and later duplicates go, and each first occurrence keeps its place.
        QCOMPARE(HashTagUtil::cleanNames({"a", "", "b", "a", ""}), (QStringList{"a", "b"}));
    }
};

QTEST_GUILESS_MAIN(TstHashTagUtil)
#include "tst_hash_tag_util.moc"
