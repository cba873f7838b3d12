// The order of a table cursor: the fields of its index, each ascending or descending,
// then the rowid when the index lets values repeat.
//
// The cursor moves by key: the next row is the first one "beyond" the current key in
// this order, read with ORDER BY ... LIMIT 1, so opening and moving never load the
// table. Runs of fields with one direction compare as row values, which SQLite answers
// from the index: with (Data DESC, Hora DESC, Codigo DESC) the rows after a key are
// (Data, Hora, Codigo) < (:k0, :k1, :k2).
#pragma once

#include <QList>
#include <QString>

namespace avisora {

struct KeyPart {
    int column = -1;     // the field's position in the table; -1: the rowid
    QString expression;  // as SQL names it: "rowid", "\"Data\""
    bool descending = false;
    QString collation;   // empty: BINARY
};

class KeyOrder {
public:
    void append(KeyPart part) { m_parts.append(std::move(part)); }
    void clear() { m_parts.clear(); }
    int size() const { return int(m_parts.size()); }
    const KeyPart &at(int i) const { return m_parts.at(i); }
    const QList<KeyPart> &parts() const { return m_parts; }

    // "Data DESC, Hora DESC, rowid ASC"; backward turns every direction round.
    QString orderClause(bool backward) const;
    // The condition for the rows after (forward) or before the key whose parts are
    // bound to :k0, :k1, ... in this order.
    QString beyond(bool forward) const;
    // The bound name of part i: ":k0".
    static QString keyParameter(int i);

private:
    QList<KeyPart> m_parts;
};

} // namespace avisora
