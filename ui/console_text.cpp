#include "ui/console_text.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <optional>

namespace orvanta::ui {

namespace {

QByteArrayView Bytes(std::string_view text) {
    return QByteArrayView(text.data(), static_cast<qsizetype>(text.size()));
}

// The text read as UTF-8, or nothing when its bytes are not valid UTF-8.
std::optional<QString> DecodeUtf8(std::string_view text) {
    // Stateless: a character cut short at the end is an error, not left waiting for more bytes.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(Bytes(text));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return decoded;
}

bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

}  // namespace

QString FromConsoleText(std::string_view text) {
    if (std::optional<QString> utf8 = DecodeUtf8(text)) {
        return *utf8;
    }
    return QString::fromLatin1(Bytes(text));
}

TextEncoding EncodingOf(std::string_view text) {
    return DecodeUtf8(text) ? TextEncoding::Utf8 : TextEncoding::Latin1;
}

std::string ToConsoleText(const QString& text, TextEncoding encoding) {
    const QByteArray bytes = encoding == TextEncoding::Utf8 ? text.toUtf8() : text.toLatin1();
    return bytes.toStdString();
}

std::string_view CutConsoleText(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    std::size_t end = limit;
    if (EncodingOf(text) == TextEncoding::Utf8) {
        while (end > 0 && IsUtf8Continuation(text[end])) {
            --end;
        }
    }
    return text.substr(0, end);
}

}  // namespace orvanta::ui
