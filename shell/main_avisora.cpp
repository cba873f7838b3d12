// avisora: the resident reminder program.
#include "alerting/avisora_exibe.h"
#include "commandline/commandline.h"
#include "platform/application.h"
#include "platform/core/display_platform.h"
#include "platform/core/exit_deadline.h"
#include "platform/core/single_instance.h"
#include "platform/core/termination.h"
#include "platform/show_command.h"
#include "settings/avisora_config.h"
#include "shell/avisora_main.h"
#include "shell/janelas.h"
#include "shell/startup.h"
#include "store/alias_setup.h"
#include "store/avisora_dados.h"
#include "store/engine.h"
#include "sync_resident/resident_sync.h"

#include <QTimer>

int main(int argc, char **argv)
{
    using namespace avisora;

    // "--novo", "--lista" ...: a command on the data, beside any running instance,
    // without a window and without the single-instance guard.
    if (cli::wanted(argc, argv))
        return cli::runProgram(argc, argv);

    // A write to a connection the other side closed (the session manager's ICE
    // connection at log-off) fails instead of ending the resident program.
    ignoreBrokenPipes();

    // One instance: a second start ends at once with code 0, and brings the running
    // one's main window forward (unless it too was started into the tray, as at login).
    const QString guard = QStringLiteral("Avisora99");
    if (!SingleInstance::acquire(guard)) {
        QCoreApplication core(argc, argv);
        if (core.arguments().value(1) != QLatin1String("minimize"))
            SingleInstance::tellRunning(guard);
        return 0;
    }

    // On a Wayland session, through XWayland unless the user chose (platform/core/display_platform.h).
    applyDisplayPlatform();
    Application app(argc, argv);
    app.setTitle(QStringLiteral("Avisora 99"));
    app.setProductTitle(QStringLiteral("Avisora 2.0"));
    // On Windows a new user's database is made here, before anything opens it (and
    // its folder before the lock beside it), as the command line and the converter do.
    const QString setupError = ensureAliasDatabaseAtStart();
    if (!setupError.isEmpty())
        app.showException(setupError);
    // And one resident program per database, whatever runtime folder this start sees.
    if (!SingleInstance::acquireFile(Database::aliasPath() + QStringLiteral("-avisora.lock")))
        return 0;
    // The same database reached through a symbolic or a hard link: its own lock.
    if (!SingleInstance::acquireFileItself(Database::aliasPath()))
        return 0;
    app.setQuitOnLastWindowClosed(false);

    const int showCommand = launcherShowCommand();
    int rc = 0;
    {
        // The main window, the settings and the data module, in this order; the other
        // windows are made when first asked for (shell/janelas.h). They all go in the
        // reverse order at the end of this block, without their close handling.
        TformAvisora2Main formAvisora2Main(app.arguments(), showCommand);
        TformConfig::LeNaPartida();
        TDataModule1 DataModule;
        const QString startError = ClearStaleMarks();
        JanelasSobDemanda janelas;
        formAvisora2Main.setJanelas(&janelas);
        // The syncs with a calendar server, when one is set up (the sync module is
        // loaded only then).
        sync::ResidentSync sincronia;
        formAvisora2Main.setSincronia(&sincronia);
        janelas.setSincronia(&sincronia);
        sincronia.start();

        TformAvisora2Main *principal = &formAvisora2Main;
        SingleInstance::listen(guard, principal, [principal] { principal->menuOpcoesClick(); });
        // On Windows the installer and the uninstaller ask a running program to end
        // before they replace or remove its files. It ends as at a log-off: the quit
        // event the window system sends then, which arms the main window's close
        // (Application::sessionEnding) and closes every window, each reminder window
        // clearing its mark, before the loop ends.
        SingleInstance::listenForEnd(guard, principal,
                                     [] { QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit)); });
        // SIGTERM and SIGINT (the session's end, kill, Ctrl+C) leave as the session's end
        // does: without a question, through the windows' close steps.
        TerminationRequests terminationRequests;
        QObject::connect(&terminationRequests, &TerminationRequests::requested, principal, [principal] {
            principal->sessionEnding();
            QCoreApplication::quit();
        });

        if (formAvisora2Main.comecaMinimizada())
            app.minimize();
        else if (showCommand == kShowMaximized)
            formAvisora2Main.showMaximized();
        else
            formAvisora2Main.show();
        if (!startError.isEmpty())
            QTimer::singleShot(0, principal, [principal, startError] { principal->reportaErro(startError); });

        rc = app.exec();
        // Whatever way it ended, no reminder stays marked as on screen (the windows
        // still open go below without their close steps).
        ClearStaleMarks();
        sincronia.stop();
        sync::SyncModuleLoader::shutdown();
    }
    // Everything is stored; what is left is Qt's own teardown.
    armExitDeadline(rc, std::chrono::seconds(5));
    return rc;
}
