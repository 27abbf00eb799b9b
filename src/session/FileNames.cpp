/*
 * Splits '/'-delimited paths into folder, name and extension, each function locating the last
 * delimiter through LastDelimiter.
 */
#include "session/FileNames.h"

namespace {

// Gives -1 when there is no '/', so ExtractFilePath takes left(0), an empty string, and
// ExtractFileName takes mid(0), the whole path.
int LastDelimiter(const QString &path) { return int(path.lastIndexOf(u'/')); }

} // namespace

QString ExtractFilePath(const QString &path) { return path.left(LastDelimiter(path) + 1); }

QString ExtractFileName(const QString &path) { return path.mid(LastDelimiter(path) + 1); }

QString ExtractFileExt(const QString &path)
{
    const int dot = int(path.lastIndexOf(u'.'));
    // A dot before the last '/' belongs to a folder: for "a.b/c" the dot is at 1 and the slash at
    // 3, so there is no extension.
    if (dot < 0 || dot < LastDelimiter(path))
        return QString();
    return path.mid(dot);
}

QString ChangeFileExt(const QString &path, const QString &ext)
{
    const int dot = int(path.lastIndexOf(u'.'));
    if (dot < 0 || dot < LastDelimiter(path))
        return path + ext;
    return path.left(dot) + ext;
}
