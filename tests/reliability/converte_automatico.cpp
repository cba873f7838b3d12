// avisora_converte with its button pressed: the converter's own entry, window and data
// module, run as a real process by the reliability tests (offscreen, no one to click).
//
// It finds the 1.x data as the converter does (the registry file's ProgramFilesDir,
// the Wine prefix, the fixed place), presses "&Iniciar Conversão" once the window is
// shown, and answers every message box at once, writing "caption|text" of each to
// standard output, one line a box, so the test reads what a user would have read.
// Data not found: it prints "nao-encontrado" and ends with code 2 (it never opens the
// file dialog, which nobody could answer here).
#include "converter/conversor_main.h"
#include "platform/application.h"
#include "platform/grad_btn.h"
#include "platform/message_box.h"
#include "store/avisora_dados.h"

#include <QTimer>

#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char **argv)
{
#ifdef _WIN32
    // Lines end in "\n" alone, as the tests read them, not in the console's "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    avisora::Application app(argc, argv);
    app.setTitle(QStringLiteral("Conversor de dados"));
    app.setProductTitle(QStringLiteral("Avisora 99"));
    app.setQuitOnLastWindowClosed(false);

    avisora::MessageBox::setAnswerHook([](const avisora::MessageBox::Shown &box) {
        QString linha = box.caption + QLatin1Char('|') + box.text;
        linha.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::printf("%s\n", linha.toUtf8().constData());
        std::fflush(stdout);
        return true;
    });

    avisora::TformConversor form;
    avisora::formConversor = &form;
    app.setMainForm(&form);
    QObject::connect(&form, &avisora::TformConversor::fechado, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    avisora::TDataModule1 dataModule;

    if (!form.DadosEncontrados) {
        std::printf("nao-encontrado\n");
        return 2;
    }
    form.show();
    std::printf("iniciado\n");
    std::fflush(stdout);
    QTimer::singleShot(0, form.GradBtn2, [&form] { form.GradBtn2->click(); });
    return app.exec();
}
