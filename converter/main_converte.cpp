// avisora_converte: moves the reminders of Avisora 1.x into the reminder table, once.
#include "converter/conversor_main.h"
#include "platform/application.h"
#include "platform/core/single_instance.h"
#include "platform/message_box.h"
#include "store/alias_setup.h"
#include "store/avisora_dados.h"
#include "store/database.h"

int main(int argc, char **argv)
{
    avisora::Application app(argc, argv);
    app.setTitle(QStringLiteral("Conversor de dados"));
    app.setProductTitle(QStringLiteral("Avisora 99"));
    // The program ends when its window closes, not when its last message box does.
    app.setQuitOnLastWindowClosed(false);

    // A new user's database, when the converter runs before avisora ever did (on
    // Windows; elsewhere the launcher made it), made as avisora makes it.
    const QString setupError = avisora::ensureAliasDatabaseAtStart();
    if (!setupError.isEmpty())
        app.showException(setupError);

    // One converter at a time: a second start brings the first one's window forward
    // and ends; the lock beside the database holds also for a start that sees another
    // runtime folder. Two runs at once would store each record twice.
    const QString guard = QStringLiteral("AvisoraConverte");
    if (!avisora::SingleInstance::acquire(guard)) {
        avisora::SingleInstance::tellRunning(guard);
        return 0;
    }
    if (!avisora::SingleInstance::acquireFile(avisora::Database::aliasPath() + QStringLiteral("-conversor.lock"))) {
        avisora::MessageBox::notice(nullptr, QStringLiteral("O conversor de dados já está aberto."),
                                    QStringLiteral("Avisora 99"));
        return 0;
    }

    avisora::TformConversor form;
    avisora::formConversor = &form;
    app.setMainForm(&form);
    QObject::connect(&form, &avisora::TformConversor::fechado, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    avisora::TDataModule1 dataModule;

    avisora::SingleInstance::listen(guard, &form, [&form] {
        form.showNormal();
        form.raise();
        form.activateWindow();
    });
    form.show();
    return app.exec();
}
