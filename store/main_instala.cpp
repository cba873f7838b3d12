// avisora_instala: creates the alias database when it is missing; never touches an existing one.
#include "store/alias_setup.h"
#include "store/engine.h"

#include <QCoreApplication>
#include <cstdio>

namespace {
void say(FILE *to, const QString &text)
{
    // The text goes out as UTF-8, with the line break added here.
    std::fputs(text.toUtf8().constData(), to);
    std::fputc('\n', to);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Any argument, even a help flag, only prints usage to stderr and exits with 2.
    if (argc > 1) {
        say(stderr, QStringLiteral("Uso: avisora_instala\n"
                                   "Cria o banco de dados do alias \"Avisora\" em $AVISORA_DB (ou, sem ela, em %1) "
                                   "quando ele não existe; um banco existente nunca é alterado.")
                        .arg(avisora::Database::aliasPath()));
        return 2;
    }
    const avisora::AliasSetup setup = avisora::ensureAliasDatabase();
    // Failure goes to stderr with exit 1; any other outcome prints its message to stdout and exits
    // 0.
    if (setup.outcome == avisora::AliasSetup::Outcome::Failed) {
        say(stderr, QStringLiteral("avisora_instala: ") + setup.message);
        return 1;
    }
    say(stdout, setup.message);
    return 0;
}
