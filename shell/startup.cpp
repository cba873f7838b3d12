// Start-up clean-up.
#include "shell/startup.h"

#include "platform/application.h"
#include "store/engine.h"


namespace avisora {

void ClearStaleMarks()
{
    try {
        Database::inTransaction([] {
            Database::connection().exec(QStringLiteral("update lembretes set exibindo = false where exibindo"), {},
                                        QStringLiteral("Não foi possível limpar as marcas de lembretes exibidos"));
        });
    } catch (const std::exception &error) {
        if (auto *app = Application::instance())
            app->showException(error);
    }
}

} // namespace avisora
