// The order of a table cursor and the condition that moves it by key.
#include "store/key_order.h"

#include <QStringList>

namespace avisora {

// Part i's name as beyond() writes it, so callers bind the key's parts in the order of m_parts.
QString KeyOrder::keyParameter(int i) { return QStringLiteral(":k%1").arg(i); }

QString KeyOrder::orderClause(bool backward) const
{
    QStringList parts;
    for (const KeyPart &k : m_parts) {
        QString s = k.expression;
        if (!k.collation.isEmpty())
            s += QStringLiteral(" COLLATE ") + k.collation;
        // An ascending part read backward gives DESC and a descending one gives ASC; COLLATE comes
        // before the direction, as SQL requires.
        s += (k.descending != backward) ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
        parts << s;
    }
    return parts.join(QStringLiteral(", "));
}

QString KeyOrder::beyond(bool forward) const
{
    struct Run { int from, to; bool desc; };
    QList<Run> runs;
    for (int i = 0; i < m_parts.size(); ++i) {
        // Consecutive parts of one direction join a run: (Data DESC, Hora DESC, rowid ASC) gives
        // runs 0..1 descending and 2..2 ascending.
        if (runs.isEmpty() || runs.last().desc != m_parts.at(i).descending)
            runs.append({i, i, m_parts.at(i).descending});
        else
            runs.last().to = i;
    }
    auto side = [&](const Run &r, const QString &op) {
        QStringList l, rr;
        for (int i = r.from; i <= r.to; ++i) {
            l << m_parts.at(i).expression;
            rr << keyParameter(i);
        }
        if (l.size() == 1)
            return QStringLiteral("%1 %2 %3").arg(l.first(), op, rr.first());
        return QStringLiteral("(%1) %2 (%3)").arg(l.join(QStringLiteral(", ")), op, rr.join(QStringLiteral(", ")));
    };
    auto op = [&](const Run &r, bool orEqual) {
        const bool greater = r.desc != forward; // ascending forward: greater
        return QString::fromLatin1(greater ? ">" : "<") + (orEqual ? QStringLiteral("=") : QString());
    };
    QString expr;
    // Built from the last run outward, so the runs above give ((Data, Hora) < (:k0, :k1) OR
    // ((Data, Hora) = (:k0, :k1) AND rowid > :k2)); with no parts the result stays empty.
    for (qsizetype i = runs.size() - 1; i >= 0; --i) {
        const Run &r = runs.at(i);
        if (expr.isEmpty())
            expr = side(r, op(r, false));
        else
            expr = QStringLiteral("(%1 OR (%2 AND %3))").arg(side(r, op(r, false)), side(r, QStringLiteral("=")), expr);
    }
    // The added <= only repeats what the OR already implies, so it changes no row.
    if (runs.size() > 1) // lets the first run bound the index range
        expr = QStringLiteral("%1 AND %2").arg(side(runs.first(), op(runs.first(), true)), expr);
    return expr;
}

} // namespace avisora
