// Start-up clean-up.
#include "shell/startup.h"

#include "platform/application.h"
#include "store/engine.h"

#include <QSqlError>
#include <QSqlQuery>

namespace avisora {

void ClearStaleMarks()
{
    try {
        Database::inTransaction([] {
            QSqlQuery query(Database::connection());
            if (!query.exec(QStringLiteral("update lembretes set exibindo = false where exibindo")))
                throw EngineError(QStringLiteral("Não foi possível limpar as marcas de lembretes exibidos: %1")
                                      .arg(query.lastError().text()));
        });
    } catch (const std::exception &error) {
        if (auto *app = Application::instance())
            app->showException(error);
    }
}

} // namespace avisora
