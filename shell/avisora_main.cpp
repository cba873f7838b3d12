// The main window, its tray icon and menu, and the minute-aligned due check.
#include "shell/avisora_main.h"

#include "alerting/avisora_exibe.h"
#include "editing/avisora_busca.h"
#include "editing/avisora_edita.h"
#include "editing/avisora_inclui.h"
#include "platform/geometry.h"
#include "platform/artwork.h"
#include "platform/db_controls.h"
#include "platform/core/free_memory.h"
#include "platform/memo.h"
#include "platform/grad_btn.h"
#include "platform/message_box.h"
#include "platform/show_command.h"
#include "platform/sound.h"
#include "platform/tray_icon.h"
#include "settings/avisora_config.h"
#include "settings/avisora_configdados.h"
#include "settings/som_do_alarme.h"
#include "shell/avisora_creditos.h"
#include "shell/checagem.h"
#include "shell/janelas.h"
#include "store/engine.h"
#include "sync_resident/resident_sync.h"
#include "sync_window/avisora_sincronizacao.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <QTimeZone>

#include <memory>

namespace avisora {

namespace {

// The window's geometry: client area and the seven buttons.
constexpr int kClientWidth = 346;
constexpr int kClientHeight = 162;
constexpr int kButtonWidth = 144;
constexpr int kButtonHeight = 25;

const QString kTextoEncerrar = QStringLiteral(
    "Fechar o avisora irá paralizar a checagem de lembretes. Deseja realmente fechar o Avisora 2.0?");

} // namespace

QPoint CascadePosition(QPoint first, int index, QRect area, QSize window)
{
    const int width = qMax(window.width(), 1);
    const int height = qMax(window.height(), 1);
    int x = first.x();
    int y = first.y();
    for (int i = 0; i < index; ++i) {
        x += 20;
        if (x + width > area.left() + area.width())
            x = area.left();
        y += 20;
        if (y + height > area.top() + area.height())
            y = area.top();
    }
    return {x, y};
}

namespace {

// Where the check's windows are cascaded over.
QRect areaDaCascata()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// A Wayland compositor places every window itself; moving one does nothing.
bool podeColocarJanelas()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

TformAvisora2Main::TformAvisora2Main(const QStringList &arguments, int showCommand) : Form(nullptr)
{
    setObjectName(QStringLiteral("formAvisora2Main"));
    setWindowTitle(QStringLiteral("Avisora 99"));
    setClientSize(kClientWidth, kClientHeight);
    setInterceptMinimize(true);

    // A button of the main window, named as the program names it.
    const auto botao = [this](const char *name, const QString &caption) {
        auto *button = new GradBtn(caption, this);
        button->setObjectName(QLatin1String(name));
        return button;
    };
    GradBtn4 = botao("GradBtn4", QStringLiteral("Ver lembretes cadastrados"));
    GradBtn1 = botao("GradBtn1", QStringLiteral("Incluir Lembrete"));
    GradBtn5 = botao("GradBtn5", QStringLiteral("Configurar"));
    GradBtn2 = botao("GradBtn2", QStringLiteral("Alterar / Excluir Lembretes"));
    GradBtn6 = botao("GradBtn6", QStringLiteral("Voltar"));
    GradBtn3 = botao("GradBtn3", QStringLiteral("Créditos"));
    GradBtn7 = botao("GradBtn7", QStringLiteral("Encerrar o Avisora"));
    applyPlaces({
        // control   left  top  width         height
        {GradBtn4,    189,  29, kButtonWidth, kButtonHeight},
        {GradBtn1,     36,  61, kButtonWidth, kButtonHeight},
        {GradBtn5,    189,  61, kButtonWidth, kButtonHeight},
        {GradBtn2,     36,  93, kButtonWidth, kButtonHeight},
        {GradBtn6,    189,  93, kButtonWidth, kButtonHeight},
        {GradBtn3,     36, 125, kButtonWidth, kButtonHeight},
        {GradBtn7,    189, 125, kButtonWidth, kButtonHeight},
    });
    connect(GradBtn4, &QPushButton::clicked, this, &TformAvisora2Main::Button3Click);
    connect(GradBtn1, &QPushButton::clicked, this, &TformAvisora2Main::Button1Click);
    connect(GradBtn5, &QPushButton::clicked, this, &TformAvisora2Main::Button8Click);
    connect(GradBtn2, &QPushButton::clicked, this, &TformAvisora2Main::Button2Click);
    connect(GradBtn6, &QPushButton::clicked, this, &TformAvisora2Main::Button5Click);
    connect(GradBtn3, &QPushButton::clicked, this, &TformAvisora2Main::GradBtn3Click);
    connect(GradBtn7, &QPushButton::clicked, this, &TformAvisora2Main::Button7Click);

    m_checagem = std::make_unique<Checagem>();
    QueryCheca = m_checagem->query();
    // The check's error box: one at a time, however often the check fails.
    m_caixaDeErro = std::make_unique<CaixaDeErroUnica>([](const QString &texto) {
        if (auto *app = Application::instance())
            app->showException(texto);
    });

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    menuOpcoes = PopupMenu->addAction(QStringLiteral("Opções"), this, &TformAvisora2Main::menuOpcoesClick);
    menuOpcoes->setObjectName(QStringLiteral("menuOpcoes"));
    PopupMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    menuIncluir = PopupMenu->addAction(QStringLiteral("Incluir Lembrete"), this, &TformAvisora2Main::menuIncluirClick);
    menuIncluir->setObjectName(QStringLiteral("menuIncluir"));
    menuAltera = PopupMenu->addAction(QStringLiteral("Alterar / Excluir Lembretes"), this,
                                      &TformAvisora2Main::menuAlteraClick);
    menuAltera->setObjectName(QStringLiteral("menuAltera"));
    menuSincronizacao = PopupMenu->addAction(QStringLiteral("Sincronização…"), this,
                                             &TformAvisora2Main::menuSincronizacaoClick);
    menuSincronizacao->setObjectName(QStringLiteral("menuSincronizacao"));

    TimerCheck = new QTimer(this);
    TimerCheck->setObjectName(QStringLiteral("TimerCheck"));
    // A coarse timer may fire up to a second early or late; the minute test below
    // still guards against an early tick, but a precise one keeps the check on time.
    TimerCheck->setTimerType(Qt::PreciseTimer);
    TimerCheck->setSingleShot(true);
    connect(TimerCheck, &QTimer::timeout, this, &TformAvisora2Main::TimerCheckTimer);

    // What the window sets up once it exists: the minute of the start, the date formats.
    UltimoMinuto = static_cast<quint16>(Clock::current().now().time().minute());
    // Date texts are day-month-year with the system's separator (platform/core/datetime.h
    // fixes ShortDateFormat() that way for the whole process).
    trayIcon = new TrayIcon(this);
    trayIcon->setIcon(Artwork::appIcon());
    trayIcon->setMenu(PopupMenu);
    trayIcon->setActive(true);
    // A click, a double click or a middle click on the icon brings the main window
    // back, as "Opções" does.
    connect(trayIcon, &TrayIcon::opened, this, &TformAvisora2Main::menuOpcoesClick);
    // A tray host that came after the start takes the program that waited minimised
    // on the taskbar in its place.
    connect(trayIcon, &TrayIcon::hostAppeared, this, [this] {
        if (auto *app = Application::instance(); app && app->isMinimized() && isVisible())
            hide();
    });
    PodeFechar = false;
    armaTimerCheck();
    if ((arguments.size() > 1 && arguments.at(1) == QLatin1String("minimize")) ||
        showCommand == kShowMinNoActive) {
        // Only the state is noted here; the entry then sends the program to the tray.
        // (Setting a window's state makes its native window, and the program in the
        // tray needs none.)
        m_comecaMinimizada = true;
    }

    if (auto *app = Application::instance()) {
        app->setMainForm(this);
        // Going to the tray closes every reminder window: the marks they clear share
        // their transactions. A commit that fails is reported once the tray is reached.
        app->setLote([](const std::function<void()> &fecha) {
            try {
                Database::inBatch(fecha);
            } catch (const std::exception &error) {
                const QString texto = QString::fromUtf8(error.what());
                QTimer::singleShot(0, qApp, [texto] {
                    if (auto *app = Application::instance())
                        app->reportError(texto);
                });
            }
        });
        // The reminder windows' failures share the check's box.
        app->setErrorReporter([this](const QString &texto) { reportaErro(texto); });
        // The autostart entry starts the program at login, in the tray: a session
        // manager that restored it too would start a second one, with Qt's restart
        // command ("-session <id>", no "minimize"), which shows the main window.
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
            manager.setRestartHint(QSessionManager::RestartNever);
            sessionSaveRequested();
        });
        connect(app, &QGuiApplication::saveStateRequest, this, [](QSessionManager &manager) {
            manager.setRestartHint(QSessionManager::RestartNever);
        });
        connect(app, &Application::sessionEnding, this, &TformAvisora2Main::sessionEnding);
    }
}

TformAvisora2Main::~TformAvisora2Main()
{
    // The reminder windows still open are destroyed by the widget base, after this
    // object is gone: they no longer report to it.
    for (QObject *child : children())
        disconnect(child, &QObject::destroyed, this, nullptr);
    if (auto *app = Application::instance()) {
        app->setLote({});
        app->setErrorReporter({});
    }
}

void TformAvisora2Main::TimerCheckTimer()
{
    const auto minute = static_cast<quint16>(Clock::current().now().time().minute());
    if (minute != UltimoMinuto) {
        UltimoMinuto = minute;
        // Armed before the check: a check that fails, or waits in a nested message
        // loop, still leaves the next one on its way.
        armaTimerCheck();
        ChecaLembretes();
        return;
    }
    armaTimerCheck(); // early, or the clock went back: what is left of the minute
}

void TformAvisora2Main::armaTimerCheck()
{
    // Read again here, as the timer starts: a minute that changed since UltimoMinuto
    // was taken is checked at once.
    const QTime now = Clock::current().now().time();
    TimerCheck->start(now.minute() == UltimoMinuto ? EsperaAteAViradaDoMinuto(now) : 0);
}

void TformAvisora2Main::ChecaLembretes()
{
    m_lastCheck.clear();
    // The reminders on screen: a window that was closed and waits to be freed is not.
    QSet<int> naTela;
    m_janelas.removeIf([](const QPointer<TformExibeLembretes> &w) { return w.isNull(); });
    for (const QPointer<TformExibeLembretes> &w : std::as_const(m_janelas))
        if (w->isVisible())
            naTela.insert(w->CodigoLembrete);
    const ResultadoChecagem lidos = m_checagem->leDevidos(Date(), Time(), naTela);

    if (!lidos.devidos.isEmpty()) {
        const QString som = SomATocar();
        if (!som.isEmpty())
            SoundPlayer::play(som);
    }

    const QRect area = areaDaCascata();
    const bool coloca = podeColocarJanelas();
    QPoint first;
    int opened = 0;
    QStringList erros;
    if (!lidos.erro.isEmpty())
        erros << lidos.erro;
    auto abre = [&](const LembreteDevido &devido) {
        // Reminder windows are top-level windows of their own, so that a modal window
        // of the program waiting for the user does not block them; the main window
        // owns them and destroys those still open when it goes.
        QPointer<TformExibeLembretes> window;
        try {
            window = new TformExibeLembretes(this);
            m_janelas.append(window);
            ++m_openReminderWindows;
            connect(window, &QObject::destroyed, this, [this] {
                // The last one gone: what the windows held goes back to the system.
                if (--m_openReminderWindows == 0)
                    releaseFreedMemory();
            });
            window->DataLembrete = devido.data;
            window->HoraLembrete = devido.hora;
            window->RepeticaoLembrete = devido.repeticao;
            window->CodigoLembrete = devido.codigo;
            window->memoLembrete->clear();
            // A longer row (written by another program) shows what fits, at once.
            window->memoLembrete->setStoredText(Memo::cutToLength(devido.texto, window->memoLembrete->maxLength()));
            window->show(); // marks its reminder as shown
            if (opened == 0)
                first = window->pos(); // where it was asked for; the manager's place follows
            else if (coloca)
                window->move(CascadePosition(first, opened, area, window->frameGeometry().size()));
        } catch (const std::exception &error) {
            // A window that could not be made whole goes, and its close clears the
            // mark it may have set: no reminder stays marked without a window.
            if (window)
                window->close();
            erros << QString::fromUtf8(error.what());
            return;
        }
        m_lastCheck.append(window);
        ++opened;
    };
    try {
        // The windows' marks share their transactions: one synced commit for up to a
        // second of windows instead of one a window. Each window still marks its own
        // reminder as it shows; a mark the file refuses leaves that window on screen
        // unmarked, as a failed mark always does.
        Database::inBatch([&] {
            for (const LembreteDevido &devido : lidos.devidos)
                abre(devido);
        });
    } catch (const std::exception &error) {
        erros << QString::fromUtf8(error.what()); // a commit of marks that failed
    }
    if (coloca && m_lastCheck.size() > 1)
        seguePrimeiraJanela();
    // After the windows: a failure never keeps the readable reminders off the screen.
    reportaErro(erros.join(QLatin1Char('\n')));
}

void TformAvisora2Main::seguePrimeiraJanela()
{
    // The window manager frames and places the windows once the event loop runs, after
    // the check has placed them: a window moved before it has a frame is placed by its
    // client area, and its frame then goes around it (on openbox the second window
    // covered the first one's title bar). For a short while each later window is put
    // again where its frame belongs in the cascade from the first one's frame.
    static constexpr int kIntervaloMs = 50;
    static constexpr int kVoltas = 40; // two seconds
    delete m_cascata;
    m_cascata = new QTimer(this);
    m_cascata->setInterval(kIntervaloMs);
    const QList<QPointer<TformExibeLembretes>> janelas = m_lastCheck;
    auto voltas = std::make_shared<int>(0);
    QTimer *timer = m_cascata;
    connect(timer, &QTimer::timeout, this, [this, timer, janelas, voltas] {
        const QPointer<TformExibeLembretes> &primeira = janelas.first();
        if (!primeira || ++*voltas >= kVoltas) {
            m_cascata = nullptr;
            timer->stop();
            timer->deleteLater();
            return;
        }
        const QPoint origem = primeira->pos();
        const QRect area = areaDaCascata();
        for (int i = 1; i < janelas.size(); ++i) {
            const QPointer<TformExibeLembretes> &janela = janelas.at(i);
            if (!janela)
                continue;
            const QPoint alvo = CascadePosition(origem, i, area, janela->frameGeometry().size());
            if (janela->pos() != alvo)
                janela->move(alvo);
        }
    });
    timer->start();
}

void TformAvisora2Main::setSincronia(sync::ResidentSync *sincronia)
{
    m_sincronia = sincronia;
    if (!sincronia)
        return;
    trayIcon->setToolTip(sincronia->statusText());
    connect(sincronia, &sync::ResidentSync::statusChanged, this,
            [this](const QString &texto) { trayIcon->setToolTip(texto); });
    connect(sincronia, &sync::ResidentSync::needsUser, this, [this](const QString &texto) {
        // Queued: never inside the sync's answer, and shown through the check's one box.
        QTimer::singleShot(0, this, [this, texto] {
            reportaErro(QStringLiteral("A sincronização com o servidor de calendários parou: %1\n\n"
                                       "Corrija-a na janela Sincronização.").arg(texto));
        });
    });
    connect(sincronia, &sync::ResidentSync::synced, this, &TformAvisora2Main::aplicaSincronia);
}

void TformAvisora2Main::aplicaSincronia(const sync::SyncResult &result)
{
    if (result.changes.isEmpty())
        return;
    m_janelas.removeIf([](const QPointer<TformExibeLembretes> &w) { return w.isNull(); });
    const QTimeZone local = QTimeZone::systemTimeZone();
    for (const sync::ServerChange &change : result.changes) {
        for (const QPointer<TformExibeLembretes> &janela : std::as_const(m_janelas)) {
            if (!janela || !janela->isVisible() || janela->CodigoLembrete != change.codigo)
                continue;
            QList<QVariantList> linha;
            if (!change.removed) {
                try {
                    linha = Database::connection().rows(
                        QStringLiteral("SELECT Data, Hora, Lembrete, Repeticao FROM lembretes WHERE Codigo = ?"),
                        {change.codigo});
                } catch (const std::exception &) {
                    continue; // the file busy or gone: the window stays as it is, nothing lost
                }
            }
            const QDateTime devido(ToQDate(janela->DataLembrete), ToQTime(janela->HoraLembrete), local);
            const bool atendido = change.acknowledged.isValid() && change.acknowledged >= devido;
            if (change.removed || linha.isEmpty() || atendido) {
                janela->close(); // its close step clears the mark of a row still there
                continue;
            }
            const QVariantList &row = linha.first();
            const QDate data = QDate::fromString(row[0].toString(), Qt::ISODate);
            const QTime hora = QTime::fromString(row[1].toString().left(8), QStringLiteral("HH:mm:ss"));
            if (!data.isValid() || !hora.isValid())
                continue;
            janela->mostraAlteracao(FromQDate(data), FromQTime(hora), row[3].isNull() ? 0 : row[3].toInt(),
                                    row[2].toString());
        }
    }
}

void TformAvisora2Main::reportaErro(const QString &texto)
{
    m_caixaDeErro->reporta(texto);
}

void TformAvisora2Main::bringForwardOrShowModal(Form *form)
{
    if (!form)
        return;
    if (form->isVisible()) {
        form->raise();
        form->activateWindow();
        form->setFocus();
        return;
    }
    form->showModal();
}

void TformAvisora2Main::menuIncluirClick()
{
    if (m_sobDemanda)
        bringForwardOrShowModal(m_sobDemanda->inclui());
}

void TformAvisora2Main::menuAlteraClick()
{
    if (m_sobDemanda)
        bringForwardOrShowModal(m_sobDemanda->edita());
}

void TformAvisora2Main::menuSincronizacaoClick()
{
    if (m_sobDemanda)
        bringForwardOrShowModal(m_sobDemanda->sincronizacao());
}

void TformAvisora2Main::menuOpcoesClick()
{
    if (auto *app = Application::instance(); app && app->isMinimized())
        app->restore();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TformAvisora2Main::Button1Click() { menuIncluirClick(); }
void TformAvisora2Main::Button2Click() { menuAlteraClick(); }
void TformAvisora2Main::Button3Click()
{
    if (m_sobDemanda)
        m_sobDemanda->busca()->showModal();
}
void TformAvisora2Main::Button8Click()
{
    if (m_sobDemanda)
        m_sobDemanda->config()->showModal();
}
void TformAvisora2Main::GradBtn3Click()
{
    if (m_sobDemanda)
        m_sobDemanda->creditos()->showModal();
}
void TformAvisora2Main::Button5Click() { close(); }

void TformAvisora2Main::Button7Click()
{
    if (!MessageBox::ask(this, kTextoEncerrar, QStringLiteral("Avisora 2.0")))
        return;
    PodeFechar = true;
    close();
}

void TformAvisora2Main::sessionEnding() { PodeFechar = true; }

void TformAvisora2Main::sessionSaveRequested()
{
#ifdef Q_OS_WIN
    // WM_QUERYENDSESSION: Windows asks only when the session ends (log-off, shut-down).
    sessionEnding();
#endif
    // Elsewhere the session manager asks at every save of the session as well; the
    // real end comes as Application::sessionEnding.
}

bool TformAvisora2Main::FormCloseQuery()
{
    if (PodeFechar)
        return true;
    // To the tray: the application hides the window (without a tray host it
    // minimises it on the taskbar). The window is not set minimised first: that asks
    // the window manager to iconify it and marks it to be mapped iconified, and a
    // manager that handles the request before the window is withdrawn leaves that
    // mark for the next show, which then maps it iconified (and the program, taking
    // it for a minimise, goes back to the tray) instead of bringing it forward.
    if (auto *app = Application::instance())
        app->minimize();
    return false;
}

void TformAvisora2Main::FormClose()
{
    // Only a close that FormCloseQuery agreed to gets here: the program ends.
    m_ended = true;
    TimerCheck->stop();
    trayIcon->setActive(false);
    QCoreApplication::quit();
}

} // namespace avisora
