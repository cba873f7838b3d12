// avisora_converte: moves the reminders of Avisora 1.x into the reminder table, once.
#include "converter/conversor_main.h"
#include "platform/application.h"
#include "store/alias_setup.h"
#include "store/avisora_dados.h"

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

    avisora::TformConversor form;
    avisora::formConversor = &form;
    app.setMainForm(&form);
    QObject::connect(&form, &avisora::TformConversor::fechado, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    avisora::TDataModule1 dataModule;

    form.show();
    return app.exec();
}
