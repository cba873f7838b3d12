// Start-up clean-up.
#include "shell/startup.h"

#include "store/engine.h"


namespace avisora {

QString ClearStaleMarks()
{
    try {
        // Any std::exception thrown inside the transaction, such as a missing alias, becomes
        // returned text instead of leaving the function.
        Database::inTransaction([] {
            Database::connection().exec(QStringLiteral("update lembretes set exibindo = false where exibindo"), {},
                                        QStringLiteral("Não foi possível limpar as marcas de lembretes exibidos"));
        });
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    // An empty result means success, and callers test it with isEmpty().
    return {};
}

} // namespace avisora
