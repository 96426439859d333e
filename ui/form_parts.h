// Small pieces the window's files share: texts and paths between the core's UTF-8 and Qt, and
// the window's typeface.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QString>
#include <filesystem>
#include <string>

namespace corvantis {

inline QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::filesystem::path PathOf(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

// A path in the platform's own characters as Qt takes file names (on Linux bytes that are no
// valid text too, as QFile decodes them), never throwing.
inline QString QtPath(const std::filesystem::path& path) {
    const auto& native = path.native();
#ifdef _WIN32
    return QString::fromStdWString(native);
#else
    return QFile::decodeName(QByteArray(native.data(), qsizetype(native.size())));
#endif
}

// The window's typeface: 宋体 where installed, else a CJK font that has every character used. It
// asks Qt which fonts are installed, so the window asks for it once fontconfig has read them.
QFont WindowFont(int pixelSize);
// Only a size: a control's own size in the typeface of the window around it.
QFont WindowFontSize(int pixelSize);

}  // namespace corvantis
