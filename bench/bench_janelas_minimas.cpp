// The floor for the 500 reminder windows: the smallest Qt Widgets program that opens 500
// top-level 430 × 185 stay-on-top windows, each with a background picture (one pixmap
// shared by all) and a few child widgets (a memo, five spin boxes, a drop-down, two
// buttons, labels), and nothing else: no database, no settings.
//
//   bench_janelas_minimas            offscreen: the 500 windows created, shown and
//                                    painted, three rounds; prints the time a window
//   bench_janelas_minimas --mostra   in the current X session: opens the 500 once,
//                                    prints "inicio <ns since the epoch>" as it starts,
//                                    and stays until killed (bench_janelas_x.sh counts
//                                    the windows mapped)
//   bench_janelas_minimas --mostra --aquecida   the same, after one window titled
//                                    "Aquecimento" has been shown for a second, so that
//                                    what a program does once (fonts, style, the
//                                    display's first answers) is behind it
//   N (first argument, default 500) windows a round.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QPixmap fundo()
{
    static const QPixmap figura = [] {
        QPixmap p(431, 195);
        p.fill(QColor(253, 253, 246));
        QPainter g(&p);
        g.setPen(QColor(160, 190, 230));
        for (int y = 24; y < p.height(); y += 16)
            g.drawLine(0, y, p.width(), y);
        g.setPen(QColor(220, 80, 80));
        g.drawLine(32, 0, 32, p.height());
        return p;
    }();
    return figura;
}

QWidget *janela(int i)
{
    auto *w = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(QStringLiteral("Piso"));
    w->setFixedSize(430, 185);
    auto *imagem = new QLabel(w);
    imagem->setPixmap(fundo());
    imagem->setGeometry(0, 0, 430, 185);
    auto *memo = new QPlainTextEdit(QStringLiteral("Lembrete número %1\nPagar a conta de luz").arg(i), w);
    memo->setGeometry(37, 58, 184, 98);
    const int xs[] = {226, 263, 299, 354, 391};
    for (int x : xs) {
        auto *s = new QSpinBox(w);
        s->setRange(0, 2051);
        s->setValue(x % 60);
        s->setGeometry(x, 92, x == 299 ? 53 : 35, 22);
        auto *rotulo = new QLabel(QStringLiteral("Dia"), w);
        rotulo->move(x, 78);
    }
    auto *titulo = new QLabel(QStringLiteral("Transferir para:"), w);
    titulo->setGeometry(226, 56, 123, 19);
    auto *combo = new QComboBox(w);
    combo->addItems({QStringLiteral("Sem repetição"), QStringLiteral("Diária"), QStringLiteral("Semanal"),
                     QStringLiteral("Mensal"), QStringLiteral("Anual")});
    combo->setGeometry(226, 134, 198, 21);
    (new QPushButton(QStringLiteral("&OK"), w))->setGeometry(354, 158, 69, 23);
    (new QPushButton(QStringLiteral("&Excluir"), w))->setGeometry(283, 158, 69, 23);
    imagem->lower();
    w->move((i * 20) % 1000, (i * 20) % 700);
    return w;
}

std::vector<QWidget *> abre(int n)
{
    std::vector<QWidget *> ws;
    ws.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        ws.push_back(janela(i));
        ws.back()->show();
    }
    return ws;
}

} // namespace

int main(int argc, char **argv)
{
    bool mostra = false;
    for (int i = 1; i < argc; ++i)
        mostra = mostra || qstrcmp(argv[i], "--mostra") == 0;
    if (!mostra && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments().mid(1);
    int n = 500;
    for (const QString &a : args)
        if (a.toInt() > 0)
            n = a.toInt();
    if (mostra) {
        auto comeca = [n] {
            std::printf("inicio %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()) * 1000000);
            std::fflush(stdout);
            abre(n);
        };
        if (args.contains(QStringLiteral("--aquecida"))) {
            QWidget *aquecimento = janela(n);
            aquecimento->setWindowTitle(QStringLiteral("Aquecimento"));
            aquecimento->show();
            QTimer::singleShot(1000, &app, comeca);
        } else {
            comeca();
        }
        return app.exec();
    }
    std::vector<double> porJanela;
    for (int volta = 0; volta < 3; ++volta) {
        QElapsedTimer t;
        t.start();
        const std::vector<QWidget *> ws = abre(n);
        QCoreApplication::processEvents();
        porJanela.push_back(double(t.nsecsElapsed()) / 1e6 / n);
        for (QWidget *w : ws)
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    std::sort(porJanela.begin(), porJanela.end());
    std::printf("%-46s %12.3f %-6s %s\n", "piso.janelas500.por_janela", porJanela[porJanela.size() / 2], "ms",
                qPrintable(QStringLiteral("mediana de 3 voltas de %1 janelas mínimas, pintadas").arg(n)));
    return 0;
}
