#pragma once
// The program's texts are byte strings (Windows-1252, as files and peers
// carry them); a window shows them as Latin-1.

#include <QString>
#include <string>

inline QString QStringFromBytes(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
