#pragma once
// File-name helpers with the run-time library's rules: '/' is the path delimiter, and an
// extension is the text from the last dot of the name part on, dot included.

#include <QString>

// The folder part, with its trailing delimiter (empty for a bare name).
QString ExtractFilePath(const QString &path);
// The name part, without its folder.
QString ExtractFileName(const QString &path);
// The extension, dot included; empty when the name part has no dot.
QString ExtractFileExt(const QString &path);
// The path with its extension replaced by `ext` (appended when it has none).
QString ChangeFileExt(const QString &path, const QString &ext);
