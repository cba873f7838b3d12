// avisora_converte: moves the reminders of Avisora 1.x into the reminder table, once.
#include "converter/conversor_main.h"
#include "platform/application.h"
#include "store/avisora_dados.h"

int main(int argc, char **argv)
{
    avisora::Application app(argc, argv);
    app.setTitle(QStringLiteral("Conversor de dados"));
    app.setProductTitle(QStringLiteral("Avisora 99"));
    // The program ends when its window closes, not when its last message box does.
    app.setQuitOnLastWindowClosed(false);

    avisora::TformConversor form;
    avisora::formConversor = &form;
    app.setMainForm(&form);
    QObject::connect(&form, &avisora::TformConversor::fechado, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    avisora::TDataModule1 dataModule;

    form.show();
    return app.exec();
}
