#pragma once
#include <QSyntaxHighlighter>

// Draws the hashtags of a new task's text in 0xFF009688 on 0xFFE0F2F1.
class HashTagHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    static constexpr QRgb Foreground = 0xFF009688;
    static constexpr QRgb Background = 0xFFE0F2F1;

    explicit HashTagHighlighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;
};
