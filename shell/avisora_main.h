// The main window: the program's control panel, its tray icon and the due check.
//
// The due check runs right after every change of the minute: TimerCheck, a single-shot
// timer, is aimed at the next change of the minute by the program's clock and aimed
// again at every tick (shell/checagem.h, EsperaAteAViradaDoMinuto); a tick whose minute
// of the hour differs from UltimoMinuto runs ChecaLembretes once, after re-arming,
// which opens one reminder window per due reminder that is not on screen (at most 500
// a check), cascaded over the primary screen's available area from where the window
// manager put the first one (on native Wayland, where a program cannot place its
// windows, they stay where the compositor puts them), with the alarm sound started
// once before the first window. The query, the reading of its rows and the wait are
// shell/checagem.h; a failing check shows one error box at a time, after the windows
// of every row it could read.
#pragma once

#include "platform/application.h"
#include "platform/core/datetime.h"
#include "shell/checagem.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QTimer;
class QMenu;
class QAction;

namespace avisora {

class GradBtn;
class Query;
class TrayIcon;
class JanelasSobDemanda;
class TformExibeLembretes;

namespace sync {
class ResidentSync;
struct SyncResult;
} // namespace sync

// Where the window number index (0 = the first of a check) of a check's cascade goes
// (its frame's top-left corner), given where the window manager put the first one,
// the screen's available area and the window's size with its frame: each later window
// 20 pixels right and down of the one before; x goes back to the area's left edge
// when the window would leave the area by its right edge, y to the top when it would
// leave by the bottom. For example, on an area of 800 x 600 at (0, 0) with a first
// window at (100, 100): a window of one pixel puts the 26th at (600, 0) and the 36th
// at (0, 200); a window of 430 x 205 puts the 15th, whose right edge would be at 810,
// at (0, 380), and the 16th, whose bottom would be at 605, at (20, 0).
QPoint CascadePosition(QPoint first, int index, QRect area, QSize window);

class TformAvisora2Main : public Form {
    Q_OBJECT
public:
    static constexpr int kMaxWindowsPerCheck = Checagem::kMaxJanelas;

    // Sets up the minute, the date formats, the tray icon and the timer; "minimize"
    // as the first argument (exactly), or the launcher's show command 7 (a Windows
    // shortcut set to start minimised, platform/show_command.h), starts the window
    // minimised.
    explicit TformAvisora2Main(const QStringList &arguments, int showCommand = 0);
    ~TformAvisora2Main() override;

    // The windows the buttons and the tray menu open, made when first asked for;
    // set after this one is made.
    void setJanelas(JanelasSobDemanda *janelas) { m_sobDemanda = janelas; }
    // The resident program's syncs (sync_resident/resident_sync.h): their status is the
    // tray icon's tip, a failure the user must act on is told once in the error box,
    // and what a sync took from the server reaches the reminder windows on screen.
    void setSincronia(sync::ResidentSync *sincronia);

    // After a sync: a reminder on screen here that another device acted on (deleted it,
    // or changed it after it fell due: "&OK", "&Excluir", "Adiar", an edit; the alarm's
    // ACKNOWLEDGED tells) closes without asking and without writing anything of its
    // own but its on-screen mark; one changed without being acted on (edited on the
    // phone) shows the new version in its window.
    void aplicaSincronia(const sync::SyncResult &result);

    quint16 UltimoMinuto = 0;
    bool PodeFechar = false;
    QTimer *TimerCheck;
    Query *QueryCheca; // the due query, owned by the check (shell/checagem.h)
    TrayIcon *trayIcon;
    QMenu *PopupMenu;
    QAction *menuOpcoes;
    QAction *menuIncluir;
    QAction *menuAltera;
    QAction *menuSincronizacao; // "Sincronização…"
    GradBtn *GradBtn1, *GradBtn2, *GradBtn3, *GradBtn4, *GradBtn5, *GradBtn6, *GradBtn7;

    // Handlers.
    void TimerCheckTimer();
    void ChecaLembretes();
    void menuIncluirClick();
    void menuAlteraClick();
    void menuOpcoesClick();
    void menuSincronizacaoClick();
    void Button1Click(); // Incluir Lembrete
    void Button2Click(); // Alterar / Excluir Lembretes
    void Button3Click(); // Ver lembretes cadastrados
    void Button5Click(); // Voltar
    void Button7Click(); // Encerrar o Avisora
    void Button8Click(); // Configurar
    void GradBtn3Click(); // Créditos
    // Log-off or shut-down: closing must not ask anything.
    void sessionEnding();
    // The session manager asks the program to commit its data: on Windows only at the
    // end of the session, so it arms the close there; elsewhere it comes at every save
    // of the session too, and the close stays as it was.
    void sessionSaveRequested();

    // The standard error box for the due check's failures (and the start's): one at a
    // time, a text repeated while it waits shows nothing new (shell/checagem.h).
    void reportaErro(const QString &texto);

    // The reminder windows the last check opened, in order (for tests and the cascade).
    QList<QPointer<TformExibeLembretes>> ultimaChecagem() const { return m_lastCheck; }
    // Set when the program really closed (after PodeFechar); the entry then quits.
    bool isEnded() const { return m_ended; }
    // Whether the window was made minimised ("minimize", show command 7): the entry
    // then starts the program in the tray.
    bool comecaMinimizada() const { return m_comecaMinimizada; }

protected:
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    void bringForwardOrShowModal(Form *form);
    // TimerCheck to the next change of the minute by the program's clock.
    void armaTimerCheck();

    // Places the later windows of the last check again once the window manager has
    // framed them and the first one (a frame is known only once mapped).
    void seguePrimeiraJanela();

    JanelasSobDemanda *m_sobDemanda = nullptr;
    sync::ResidentSync *m_sincronia = nullptr;
    QTimer *m_cascata = nullptr; // watches the first window of the last check for a while
    QList<QPointer<TformExibeLembretes>> m_lastCheck;
    std::unique_ptr<Checagem> m_checagem;
    std::unique_ptr<CaixaDeErroUnica> m_caixaDeErro;
    QList<QPointer<TformExibeLembretes>> m_janelas; // every reminder window not yet freed
    int m_openReminderWindows = 0;                  // created by the checks and not yet destroyed
    bool m_ended = false;
    bool m_comecaMinimizada = false;
};

} // namespace avisora
