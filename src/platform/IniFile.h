#pragma once
// A small in-memory ini file: sections of key=value lines, section and key names compared
// without regard to letter case, read from and written to one UTF-8 file.
//
// The file is loaded completely when the object is created; reads and writes work on the
// memory, and UpdateFile writes the whole content back through QSaveFile (a failed write
// leaves any existing file as it was and reports false; it never throws). Sections and keys
// are found through an index by their case-folded names, so loading, reading and writing
// take time in step with the file's size, however many keys it holds.

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace rtl {

class TMemIniFile {
public:
    // Loads `fileName` when it exists (a UTF-8 byte-order mark is accepted); else starts empty.
    explicit TMemIniFile(const QString &fileName);

    const QString &FileName() const { return fileName_; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    // The stored text as a 32-bit integer (rtl::TryStrToInt), else def.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    void WriteInteger(const QString &section, const QString &key, int value);
    // True when the stored integer is not 0; def when absent or not an integer.
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    // Written as "1" or "0".
    void WriteBool(const QString &section, const QString &key, bool value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);
    QStringList Sections() const;
    QStringList Keys(const QString &section) const;

    // The whole content as file text (LF line ends, no byte-order mark).
    QString Text() const;
    // Writes Text() to the file in UTF-8; false when the file cannot be written.
    bool UpdateFile() const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
        QHash<QString, size_t> index;  // case-folded key -> position in entries

        const Entry *Find(const QString &key) const;
        Entry *Find(const QString &key);
        // Adds the key at the end unless the section holds it: the entry with that key.
        Entry &Add(const QString &key, const QString &value);
        void Reindex();
    };

    void Parse(const QString &text);
    const Section *FindSection(const QString &name) const;
    Section *FindSection(const QString &name);
    Section &AddSection(const QString &name);
    void ReindexSections();

    QString fileName_;
    std::vector<Section> sections_;
    QHash<QString, size_t> sectionIndex_;  // case-folded name -> position in sections_
};

} // namespace rtl
