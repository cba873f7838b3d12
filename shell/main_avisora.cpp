// avisora: the resident reminder program.
#include "alerting/avisora_exibe.h"
#include "commandline/commandline.h"
#include "editing/avisora_busca.h"
#include "editing/avisora_edita.h"
#include "editing/avisora_inclui.h"
#include "platform/application.h"
#include "platform/core/exit_deadline.h"
#include "platform/core/single_instance.h"
#include "settings/avisora_config.h"
#include "shell/avisora_creditos.h"
#include "shell/avisora_main.h"
#include "shell/startup.h"
#include "store/avisora_dados.h"
#include "store/engine.h"

#include <QTimer>

int main(int argc, char **argv)
{
    using namespace avisora;

    // "--novo", "--lista" ...: a command on the data, beside any running instance,
    // without a window and without the single-instance guard.
    if (cli::wanted(argc, argv))
        return cli::main(argc, argv);

    // One instance: a second start ends at once with code 0, and brings the running
    // one's main window forward (unless it too was started into the tray, as at login).
    const QString guard = QStringLiteral("Avisora99");
    if (!SingleInstance::acquire(guard)) {
        QCoreApplication core(argc, argv);
        if (core.arguments().value(1) != QLatin1String("minimize"))
            SingleInstance::tellRunning(guard);
        return 0;
    }

    Application app(argc, argv);
    // And one resident program per database, whatever runtime folder this start sees.
    if (!SingleInstance::acquireFile(Database::aliasPath() + QStringLiteral("-avisora.lock")))
        return 0;
    app.setTitle(QStringLiteral("Avisora 99"));
    app.setProductTitle(QStringLiteral("Avisora 2.0"));
    app.setQuitOnLastWindowClosed(false);

    auto *formAvisora2Main = new TformAvisora2Main(app.arguments());
    auto *formConfig = new TformConfig();
    auto *DataModule = new TDataModule1(&app);
    const QString startError = ClearStaleMarks();
    auto *formEditLembretes = new TformEditLembretes();
    auto *formIncluiLembretes = new TformIncluiLembretes();
    auto *formProcuraLembretes = new TformProcuraLembretes();
    auto *formCreditos = new TformCreditos();
    formEditLembretes->setSearchWindow(formProcuraLembretes);
    formAvisora2Main->setWindows(formConfig, formEditLembretes, formIncluiLembretes, formProcuraLembretes,
                                 formCreditos);

    SingleInstance::listen(guard, formAvisora2Main, [formAvisora2Main] { formAvisora2Main->menuOpcoesClick(); });

    if (formAvisora2Main->windowState() & Qt::WindowMinimized)
        app.minimize();
    else
        formAvisora2Main->show();
    if (!startError.isEmpty())
        QTimer::singleShot(0, formAvisora2Main, [formAvisora2Main, startError] {
            formAvisora2Main->reportaErro(startError);
        });

    const int rc = app.exec();
    // The end: windows go without their close handling.
    delete formCreditos;
    delete formProcuraLembretes;
    delete formIncluiLembretes;
    delete formEditLembretes;
    delete formConfig;
    delete formAvisora2Main;
    delete DataModule;
    // Everything is stored; what is left is Qt's own teardown.
    armExitDeadline(rc, std::chrono::seconds(5));
    return rc;
}
