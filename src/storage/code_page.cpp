// Windows-1254: the table, both directions, and the cleaning of names and class texts.
#include "storage/code_page.h"

#include <algorithm>
#include <array>

namespace tik {

namespace {

constexpr char16_t kUnassigned = 0xFFFD;

// Windows-1254: 0x00-0x7F are ASCII; 0x80-0xFF as below. The five holes of the code page decode
// to U+FFFD and nothing encodes to them.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x20AC,      kUnassigned, 0x201A, 0x0192, 0x201E, 0x2026,      0x2020,      0x2021,      // 80
    0x02C6,      0x2030,      0x0160, 0x2039, 0x0152, kUnassigned, kUnassigned, kUnassigned, // 88
    kUnassigned, 0x2018,      0x2019, 0x201C, 0x201D, 0x2022,      0x2013,      0x2014,      // 90
    0x02DC,      0x2122,      0x0161, 0x203A, 0x0153, kUnassigned, kUnassigned, 0x0178,      // 98
    0x00A0,      0x00A1,      0x00A2, 0x00A3, 0x00A4, 0x00A5,      0x00A6,      0x00A7,      // A0
    0x00A8,      0x00A9,      0x00AA, 0x00AB, 0x00AC, 0x00AD,      0x00AE,      0x00AF,      // A8
    0x00B0,      0x00B1,      0x00B2, 0x00B3, 0x00B4, 0x00B5,      0x00B6,      0x00B7,      // B0
    0x00B8,      0x00B9,      0x00BA, 0x00BB, 0x00BC, 0x00BD,      0x00BE,      0x00BF,      // B8
    0x00C0,      0x00C1,      0x00C2, 0x00C3, 0x00C4, 0x00C5,      0x00C6,      0x00C7,      // C0
    0x00C8,      0x00C9,      0x00CA, 0x00CB, 0x00CC, 0x00CD,      0x00CE,      0x00CF,      // C8
    0x011E,      0x00D1,      0x00D2, 0x00D3, 0x00D4, 0x00D5,      0x00D6,      0x00D7, // D0: Ğ
    0x00D8,      0x00D9,      0x00DA, 0x00DB, 0x00DC, 0x0130,      0x015E,      0x00DF, // D8: İ Ş
    0x00E0,      0x00E1,      0x00E2, 0x00E3, 0x00E4, 0x00E5,      0x00E6,      0x00E7, // E0
    0x00E8,      0x00E9,      0x00EA, 0x00EB, 0x00EC, 0x00ED,      0x00EE,      0x00EF, // E8
    0x011F,      0x00F1,      0x00F2, 0x00F3, 0x00F4, 0x00F5,      0x00F6,      0x00F7, // F0: ğ
    0x00F8,      0x00F9,      0x00FA, 0x00FB, 0x00FC, 0x0131,      0x015F,      0x00FF, // F8: ı ş
};

constexpr std::array<char16_t, 256> makeDecodeTable() {
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 0x80; ++b) {
        table[b] = char16_t(b);
    }
    for (int b = 0x80; b < 0x100; ++b) {
        table[b] = kUpperHalf[b - 0x80];
    }
    return table;
}

constexpr std::array<char16_t, 256> kDecode = makeDecodeTable();

// The byte of a code point, or -1 when Windows-1254 has no such character.
int encodeChar(char32_t cp) {
    if (cp < 0x80) {
        return int(cp);
    }
    if (cp == kUnassigned || cp > 0xFFFF) {
        return -1;
    }
    for (int b = 0x80; b < 0x100; ++b) {
        if (kDecode[b] == cp) {
            return b;
        }
    }
    return -1;
}

// Calls f(codePoint) for each character; a surrogate pair is one character, a lone surrogate
// is passed on as it is (and so fails to encode).
template <class F> void forEachCodePoint(QStringView text, F f) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            if (!f(QChar::surrogateToUcs4(c, text[i + 1]))) {
                return;
            }
            ++i;
        } else if (!f(char32_t(c.unicode()))) {
            return;
        }
    }
}

} // namespace

bool isControlCharacter(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

QString oneLineText(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (isControlCharacter(c.unicode())) {
            c = QLatin1Char(' ');
        }
    }
    return out;
}

// The replacements that keep a text on one line of a record and inside one item: NFC, controls
// to a space, "," to ";", '"' to "'", anything the code page lacks to "?"; at most maxChars.
QString recordableText(const QString& text, qsizetype maxChars) {
    const QString nfc = text.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(std::min(nfc.size(), maxChars));
    forEachCodePoint(nfc, [&](char32_t cp) {
        if (out.size() >= maxChars) {
            return false;
        }
        if (isControlCharacter(cp)) {
            out.append(QLatin1Char(' '));
        } else if (cp == U',') {
            out.append(QLatin1Char(';'));
        } else if (cp == U'"') {
            out.append(QLatin1Char('\''));
        } else if (encodeChar(cp) < 0) {
            out.append(QLatin1Char('?'));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        return true;
    });
    return out;
}

QString recordableName(const QString& typed) {
    return recordableText(typed, kMaxNameLength);
}

QByteArray toWindows1254(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    forEachCodePoint(text, [&](char32_t cp) {
        const int b = encodeChar(cp);
        bytes.append(b < 0 ? '?' : char(b));
        return true;
    });
    return bytes;
}

QString fromWindows1254(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        *out++ = QChar(kDecode[static_cast<unsigned char>(c)]);
    }
    return text;
}

} // namespace tik
