#include "platform/IniFile.h"

#include <QFile>
#include <QRegularExpression>

#include "platform/Encoding.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace rtl {

namespace {

bool SameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

TMemIniFile::TMemIniFile(const QString &fileName) : fileName_(fileName)
{
    QFile f(fileName);
    if (!fileName.isEmpty() && f.exists() && f.open(QIODevice::ReadOnly)) {
        QByteArray bytes = f.readAll();
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        Parse(QString::fromUtf8(bytes));
    }
}

void TMemIniFile::Parse(const QString &text)
{
    Section *current = nullptr;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &raw : lines) {
        const QString line = Trim(raw);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = Trim(line.mid(1, line.size() - 2));
            current = FindSection(name);
            if (!current)
                current = &AddSection(name);
            continue;
        }
        if (!current)
            continue;  // a key before any section belongs nowhere
        const int eq = raw.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = Trim(raw.left(eq));
        if (key.isEmpty())
            continue;
        QString value = raw.mid(eq + 1);
        // Only the line break is removed from a value; its own blanks are kept.
        bool found = false;
        for (Entry &e : current->entries)
            if (SameName(e.key, key)) {
                found = true;  // the first occurrence wins
                break;
            }
        if (!found)
            current->entries.push_back({key, value});
    }
}

const TMemIniFile::Section *TMemIniFile::FindSection(const QString &name) const
{
    for (const Section &s : sections_)
        if (SameName(s.name, name))
            return &s;
    return nullptr;
}

TMemIniFile::Section *TMemIniFile::FindSection(const QString &name)
{
    for (Section &s : sections_)
        if (SameName(s.name, name))
            return &s;
    return nullptr;
}

TMemIniFile::Section &TMemIniFile::AddSection(const QString &name)
{
    sections_.push_back({name, {}});
    return sections_.back();
}

QString TMemIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    if (const Section *s = FindSection(section))
        for (const Entry &e : s->entries)
            if (SameName(e.key, key))
                return e.value;
    return def;
}

void TMemIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // A line break inside a value would split it into a second line; keep the file sound.
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    Section *s = FindSection(section);
    if (!s)
        s = &AddSection(section);
    for (Entry &e : s->entries)
        if (SameName(e.key, key)) {
            e.value = v;
            return;
        }
    s->entries.push_back({key, v});
}

int TMemIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const QString s = ReadString(section, key, QString());
    int value = def;
    if (!s.isEmpty() && TryStrToInt(s, value))
        return value;
    return def;
}

void TMemIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool TMemIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TMemIniFile::SectionExists(const QString &section) const { return FindSection(section) != nullptr; }

bool TMemIniFile::ValueExists(const QString &section, const QString &key) const
{
    if (const Section *s = FindSection(section))
        for (const Entry &e : s->entries)
            if (SameName(e.key, key))
                return true;
    return false;
}

void TMemIniFile::DeleteKey(const QString &section, const QString &key)
{
    if (Section *s = FindSection(section))
        for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
            if (SameName(it->key, key)) {
                s->entries.erase(it);
                return;
            }
}

void TMemIniFile::EraseSection(const QString &section)
{
    for (auto it = sections_.begin(); it != sections_.end(); ++it)
        if (SameName(it->name, section)) {
            sections_.erase(it);
            return;
        }
}

QStringList TMemIniFile::Sections() const
{
    QStringList out;
    for (const Section &s : sections_)
        out << s.name;
    return out;
}

QStringList TMemIniFile::Keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = FindSection(section))
        for (const Entry &e : s->entries)
            out << e.key;
    return out;
}

QString TMemIniFile::Text() const
{
    QString out;
    for (const Section &s : sections_) {
        out += u'[' + s.name + QStringLiteral("]\n");
        for (const Entry &e : s.entries)
            out += e.key + u'=' + e.value + u'\n';
        out += u'\n';
    }
    return out;
}

bool TMemIniFile::UpdateFile() const
{
    if (fileName_.isEmpty())
        return false;
    return WriteFileAtomically(fileName_, Text().toUtf8());
}

} // namespace rtl
