/*
 * Keeps an INI file in memory as a vector of sections, each a vector of key/value entries, with
 * hash indexes from case-folded names to positions. The constructor reads and parses the file once
 * as UTF-8. Reads and writes then touch memory only, until UpdateFile writes the whole text back
 * atomically. Lookups go through the indexes, so any erase that shifts positions must be followed
 * by a reindex, as DeleteKey and EraseSection do. Names match regardless of letter case but keep
 * the spelling first given.
 */
#include "platform/IniFile.h"

#include <QFile>

#include "platform/Encoding.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace rtl {

namespace {

// The form of a section or key name under which it is indexed: names that differ only in
// letter case share it.
QString Folded(const QString &name) { return name.toCaseFolded(); }

} // namespace

// The index maps a folded key to its position in entries; the result is null when the key is
// absent.
const TMemIniFile::Entry *TMemIniFile::Section::Find(const QString &key) const
{
    const auto it = index.constFind(Folded(key));
    return it == index.constEnd() ? nullptr : &entries[*it];
}

TMemIniFile::Entry *TMemIniFile::Section::Find(const QString &key)
{
    const auto it = index.constFind(Folded(key));
    return it == index.constEnd() ? nullptr : &entries[*it];
}

// An existing key, in any letter case, is returned untouched: Add("Path","a") then Add("PATH","b")
// keeps "a" under "Path".
TMemIniFile::Entry &TMemIniFile::Section::Add(const QString &key, const QString &value)
{
    const QString folded = Folded(key);
    if (const auto it = index.constFind(folded); it != index.constEnd())
        return entries[*it];
    index.insert(folded, entries.size());
    entries.push_back({key, value});
    return entries.back();
}

// Positions shift after an erase; when keys share a folded form, the first one is indexed, as Add
// would have done.
void TMemIniFile::Section::Reindex()
{
    index.clear();
    for (size_t i = 0; i < entries.size(); ++i)
        if (const QString folded = Folded(entries[i].key); !index.contains(folded))
            index.insert(folded, i);
}

// A missing, unreadable or unnamed file gives an empty object with no error. The UTF-8 mark is
// dropped so it does not become part of the first line.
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
    // The section being read, by position: adding a section may move the others.
    size_t current = size_t(-1);
    const QStringList lines = SplitLines(text);
    for (const QString &raw : lines) {
        const QString line = Trim(raw);
        // Comments are lines starting with ';' after trimming.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // A repeated header, in any letter case, reopens the existing section, so its keys merge
        // with the earlier ones.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = Trim(line.mid(1, line.size() - 2));
            if (const Section *found = FindSection(name)) {
                current = size_t(found - sections_.data());
            } else {
                AddSection(name);
                current = sections_.size() - 1;
            }
            continue;
        }
        if (current == size_t(-1))
            continue;  // a key before any section belongs nowhere
        // Searches the raw line, so "a=b=c" gives key "a" and value "b=c", and "x = 1" gives value
        // " 1".
        const int eq = raw.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = Trim(raw.left(eq));
        if (key.isEmpty())
            continue;
        // Only the line break is removed from a value; its own blanks are kept. The first
        // occurrence of a key wins.
        sections_[current].Add(key, raw.mid(eq + 1));
    }
}

const TMemIniFile::Section *TMemIniFile::FindSection(const QString &name) const
{
    const auto it = sectionIndex_.constFind(Folded(name));
    return it == sectionIndex_.constEnd() ? nullptr : &sections_[*it];
}

TMemIniFile::Section *TMemIniFile::FindSection(const QString &name)
{
    const auto it = sectionIndex_.constFind(Folded(name));
    return it == sectionIndex_.constEnd() ? nullptr : &sections_[*it];
}

TMemIniFile::Section &TMemIniFile::AddSection(const QString &name)
{
    sectionIndex_.insert(Folded(name), sections_.size());
    sections_.push_back({name, {}, {}});
    return sections_.back();
}

void TMemIniFile::ReindexSections()
{
    sectionIndex_.clear();
    for (size_t i = 0; i < sections_.size(); ++i)
        if (const QString folded = Folded(sections_[i].name); !sectionIndex_.contains(folded))
            sectionIndex_.insert(folded, i);
}

// def is returned only when the section or key is missing; a stored empty value comes back empty.
QString TMemIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    if (const Section *s = FindSection(section))
        if (const Entry *e = s->Find(key))
            return e->value;
    return def;
}

// Creates the section and key as needed; an existing key keeps its position and its first
// spelling.
void TMemIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // A line break inside a value would split it into a second line; keep the file sound.
    QString v = value;
    // "a\r\nb" becomes "a  b".
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    Section *s = FindSection(section);
    if (!s)
        s = &AddSection(section);
    s->Add(key, QString()).value = v;
}

// def is returned for a missing or empty value and for one TryStrToInt rejects.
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
    // Any nonzero integer is true; a value ReadInteger cannot read gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TMemIniFile::SectionExists(const QString &section) const { return FindSection(section) != nullptr; }

bool TMemIniFile::ValueExists(const QString &section, const QString &key) const
{
    const Section *s = FindSection(section);
    return s && s->Find(key);
}

void TMemIniFile::DeleteKey(const QString &section, const QString &key)
{
    if (Section *s = FindSection(section))
        if (const Entry *e = s->Find(key)) {
            // The erase shifts later entries, so the index is rebuilt.
            s->entries.erase(s->entries.begin() + (e - s->entries.data()));
            s->Reindex();
        }
}

void TMemIniFile::EraseSection(const QString &section)
{
    if (const Section *s = FindSection(section)) {
        // Same as DeleteKey, for sections.
        sections_.erase(sections_.begin() + (s - sections_.data()));
        ReindexSections();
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

// Sections and keys are written in their stored order, each section followed by a blank line;
// values are written unquoted.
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

// False for an object made without a file name; otherwise the result of WriteFileAtomically.
bool TMemIniFile::UpdateFile() const
{
    if (fileName_.isEmpty())
        return false;
    return WriteFileAtomically(fileName_, Text().toUtf8());
}

} // namespace rtl
