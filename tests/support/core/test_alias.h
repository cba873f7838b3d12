// A temporary alias database and registry file for one test.
//
// TestAlias makes a temporary folder, creates a complete alias database in it (schema,
// repetition labels, holiday calendar), points AVISORA_DB and AVISORA_REGISTRY at files
// inside it and resets the engine's connection; its destructor resets the connection
// and restores both variables. The helpers read and write rows with SQL on a
// connection of their own, beside the engine, for arranging and checking tests.
#pragma once

#include "platform/core/datetime.h"
#include "store/database.h"
#include "store/schema.h"

#include <QByteArray>
#include <QDate>
#include <QTemporaryDir>
#include <QTime>
#include <QVariantList>
#include <memory>
#include <optional>

namespace avisora::test {

struct Reminder {
    QDate data;
    QTime hora;
    qlonglong codigo = 0;
    QString lembrete;
    QVariant repeticao;   // invalid when the row holds no value
    QVariant exibindo;    // as stored: 0, 1 or invalid
};

class TestAlias {
public:
    // rows: the tables' contents; by default the rows delivered beside the programs.
    TestAlias();
    explicit TestAlias(const AliasRows &rows);
    ~TestAlias();
    TestAlias(const TestAlias &) = delete;
    TestAlias &operator=(const TestAlias &) = delete;

    QString folder() const { return m_dir.path(); }
    QString databasePath() const { return m_dbPath; }
    QString registryPath() const { return m_registryPath; }

    // A reminder row written directly (Exibindo as given; Repeticao as given, or
    // left out when invalid). Returns its Codigo.
    qlonglong addReminder(const QDate &data, const QTime &hora, const QString &lembrete = {},
                          const QVariant &repeticao = 1, bool exibindo = false) const;
    std::optional<Reminder> reminder(qlonglong codigo) const;
    // Every reminder, by Codigo.
    QList<Reminder> reminders() const;
    int count(const QString &table = QStringLiteral("lembretes")) const;

    // Any statement with bound values; raises on failure (a test reads the message).
    void exec(const QString &sql, const QVariantList &values = {}) const;
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {}) const;

    // Closes the helpers' own connection (the next helper call opens the path again),
    // so that the engine's connection is the file's only one.
    void closeConnection() const { m_db.reset(); }

private:
    void setUp(const AliasRows &rows);
    Connection &db() const;

    QTemporaryDir m_dir;
    QString m_dbPath;
    QString m_registryPath;
    mutable std::unique_ptr<Connection> m_db;
    std::optional<QByteArray> m_oldDb, m_oldRegistry;
};

// A few labels and holidays for tests that need known rows.
AliasRows smallRows();

} // namespace avisora::test
