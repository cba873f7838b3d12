// avisora_instala: creates the alias database when it is missing; never touches an existing one.
#include "platform/core/errors.h"
#include "store/engine.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {
void say(FILE *to, const QString &text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fputc('\n', to);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1) {
        say(stderr, QStringLiteral("Uso: avisora_instala\n"
                                   "Cria o banco de dados do alias \"Avisora\" em $AVISORA_DB (ou, sem ela, em %1) "
                                   "quando ele não existe; um banco existente nunca é alterado.")
                        .arg(avisora::Database::aliasPath()));
        return 2;
    }
    const QString path = avisora::Database::aliasPath();
    const QFileInfo info(path);
    if (info.isFile()) {
        say(stdout, QStringLiteral("O banco de dados do alias \"Avisora\" já existe em %1; nada foi alterado.").arg(path));
        return 0;
    }
    if (info.exists() || info.isSymLink()) {
        say(stderr, QStringLiteral("avisora_instala: %1 existe mas não é um arquivo de banco de dados; "
                                   "nada foi alterado. Remova-o ou aponte AVISORA_DB para outro lugar.")
                        .arg(path));
        return 1;
    }
    try {
        avisora::createAliasDatabase(path, avisora::deliveredRows());
    } catch (const avisora::Error &e) {
        say(stderr, QStringLiteral("avisora_instala: o banco de dados do alias \"Avisora\" não foi criado. %1")
                        .arg(e.message()));
        return 1;
    }
    say(stdout, QStringLiteral("Banco de dados do alias \"Avisora\" criado em %1.").arg(path));
    return 0;
}
