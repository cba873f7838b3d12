// The edit window's paging and the search window's three searches at 10^6 reminders.
//
//   bench_paging [count]   (default 1000000)
//
// Paging is what the edit window's navigator does: next and prior on the data module's
// tableLembretes (index "lembretes": Data, Hora, Codigo descending), from the first row
// and from the middle of the table, and its open and first/last. The searches are the
// real search window (offscreen) with "Procurar" pressed in each mode, timed to the
// painted grid: "Do dia" on a day of about a hundred reminders, "Entre" over eight days,
// "Futuros" (nearly every row; the grid reads only what it shows). The memory a search
// holds is read from VmRSS. The floor is the "Futuros" text through SQLite's C API, its
// first screenful read; last comes the same query with every row read at open.
#include "bench/bench_util.h"
#include "editing/avisora_busca.h"
#include "datetime_entry/datetime_rules.h"
#include "platform/application.h"
#include "platform/grad_btn.h"
#include "platform/message_box.h"
#include "store/avisora_dados.h"
#include "store/engine.h"
#include "tests/support/core/fake_clock.h"

#include <QRadioButton>
#include <QTemporaryDir>

using namespace avisora;
using namespace avisora::bench;

namespace {

void pagina(Table &t, int passos, const char *nome, bool paraFrente)
{
    std::vector<double> us;
    us.reserve(size_t(passos));
    for (int i = 0; i < passos; ++i) {
        QElapsedTimer c;
        c.start();
        paraFrente ? t.next() : t.prior();
        us.push_back(double(c.nsecsElapsed()) / 1000.0);
        if (paraFrente ? t.eof() : t.bof())
            falha(QStringLiteral("%1: o fim da tabela chegou cedo").arg(QLatin1String(nome)));
    }
    figura(nome, mediana(us), "us", QStringLiteral("mediana de %1 passos").arg(passos));
}

int linhasTotais = 0;

void procura(TformProcuraLembretes &busca, QRadioButton *modo, const char *nome, const QString &oque)
{
    modo->setChecked(true);
    busca.QueryBusca->close();
    QCoreApplication::processEvents();
    const double antes = statusKiB("VmRSS");
    int linhas = 0;
    std::vector<double> tempos;
    for (int i = 0; i < 3; ++i) {
        tempos.push_back(ms([&] {
            busca.Button1->click();
            QCoreApplication::processEvents();
        }));
        linhas = busca.QueryBusca->isOpen() ? busca.QueryBusca->recordCount() : -1;
        if (linhas <= 0)
            falha(QStringLiteral("%1: nada achado").arg(QLatin1String(nome)));
    }
    const double depois = statusKiB("VmRSS");
    figura(QStringLiteral("busca.%1[n=%2]").arg(QLatin1String(nome)).arg(linhasTotais), mediana(tempos), "ms",
           QStringLiteral("mediana de 3; %1 linhas, %2").arg(linhas).arg(oque));
    figura(QStringLiteral("busca.%1.memoria[n=%2]").arg(QLatin1String(nome)).arg(linhasTotais), (depois - antes) / 1024.0, "MiB",
           QStringLiteral("VmRSS com o resultado aberto, menos antes"));
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    app.setTitle(QStringLiteral("Avisora 99"));
    app.setQuitOnLastWindowClosed(false);
    MessageBox::setAnswerHook([](const MessageBox::Shown &box) -> bool {
        falha(QStringLiteral("caixa de mensagem inesperada: %1").arg(box.text));
    });
    FakeClock relogio(QDateTime(kHoje, kAgora));
    ClockOverride guarda(relogio);
    const int total = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;

    QTemporaryDir pasta(pastaDosDados() + QStringLiteral("/avisora-bench-XXXXXX"));
    const QString banco = pasta.filePath(QStringLiteral("avisora.db"));
    criaBanco(banco, total, 100);
    qputenv("AVISORA_DB", banco.toLocal8Bit());
    Database::reset();
    const QString n = QStringLiteral("[n=%1]").arg(total);
    linhasTotais = total;

    TDataModule1 dados;
    {
        Table &t = *dados.tableLembretes;
        figura(QStringLiteral("edita.abrir%1").arg(n), medianaMs(20, [&t] { t.close(); t.open(); }), "ms",
               QStringLiteral("close + open da tableLembretes, mediana de 20"));
        figura(QStringLiteral("edita.first%1").arg(n), medianaMs(200, [&t] { t.first(); }) * 1000, "us", QString());
        figura(QStringLiteral("edita.last%1").arg(n), medianaMs(200, [&t] { t.last(); }) * 1000, "us", QString());
        t.first();
        pagina(t, 5000, qPrintable(QStringLiteral("edita.next_do_inicio%1").arg(n)), true);
        pagina(t, 5000, qPrintable(QStringLiteral("edita.prior%1").arg(n)), false);
        // The middle of the table: a key of a row half way down the index.
        sqlite3 *db = nullptr;
        confere(sqlite3_open_v2(banco.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
        sqlite3_stmt *st = nullptr;
        confere(sqlite3_prepare_v2(db, "SELECT Data, Hora, Codigo FROM lembretes ORDER BY Data DESC, Hora DESC, "
                                       "Codigo DESC LIMIT 1 OFFSET ?", -1, &st, nullptr), db, "middle");
        sqlite3_bind_int(st, 1, total / 2);
        confere(sqlite3_step(st), db, "middle");
        const QDate d = QDate::fromString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), Qt::ISODate);
        const QTime h = QTime::fromString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))), Qt::ISODateWithMs);
        const qlonglong c = sqlite3_column_int64(st, 2);
        sqlite3_finalize(st);
        sqlite3_close(db);
        const double achar = medianaMs(200, [&] {
            if (!t.findKey({FromQDate(d), FromQTime(h), c}))
                falha(QStringLiteral("findKey do meio falhou"));
        });
        figura(QStringLiteral("edita.findKey_meio%1").arg(n), achar * 1000, "us", QStringLiteral("mediana de 200"));
        pagina(t, 5000, qPrintable(QStringLiteral("edita.next_do_meio%1").arg(n)), true);
        pagina(t, 5000, qPrintable(QStringLiteral("edita.prior_do_meio%1").arg(n)), false);
        t.close();
    }

    {
        // The floor under the searches: the "Futuros" text through SQLite's C API, its
        // first 64 rows read (what the grid shows first), on a connection of its own.
        sqlite3 *db = nullptr;
        confere(sqlite3_open_v2(banco.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
        QStringList nomes;
        const QByteArray sql = Database::translateSql(TformProcuraLembretes::kSqlFuturos, &nomes).toUtf8();
        const QByteArray dia = kHoje.toString(Qt::ISODate).toUtf8();
        const QByteArray hora = kAgora.toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8();
        const double piso = medianaMs(20, [&] {
            sqlite3_stmt *st = nullptr;
            confere(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), db, "prepare");
            for (int i = 0; i < nomes.size(); ++i) {
                const QByteArray &v = nomes.at(i).compare(QLatin1String("hnow"), Qt::CaseInsensitive) == 0 ? hora : dia;
                sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            }
            for (int i = 0; i < 64 && sqlite3_step(st) == SQLITE_ROW; ++i)
                (void)sqlite3_column_text(st, 3);
            sqlite3_finalize(st);
        });
        sqlite3_close(db);
        figura(QStringLiteral("piso.busca.futuros.64_linhas_C%1").arg(n), piso, "ms",
               QStringLiteral("C API: prepare, as primeiras 64 linhas; mediana de 20"));
    }

    TformProcuraLembretes busca;
    busca.show();
    QCoreApplication::processEvents();
    busca.grupoDia->setDate(FromQDate(kHoje.addDays(1)));
    procura(busca, busca.Radio1, "do_dia", QStringLiteral("o dia seguinte"));
    procura(busca, busca.Radio2, "entre", QStringLiteral("de hoje a hoje + 7"));
    procura(busca, busca.Radio3, "futuros", QStringLiteral("as lidas até a grade se encher; meta: primeiras linhas <= 50 ms, memória que não cresce com n"));
    busca.QueryBusca->close();
    figura(QStringLiteral("busca.pico_VmHWM%1").arg(n), statusKiB("VmHWM") / 1024.0, "MiB", QStringLiteral("pico do processo inteiro, até aqui"));

    {
        // The "Futuros" query by itself, every row read at open, without the window.
        const double antes = statusKiB("VmRSS");
        Query q;
        int linhas = 0;
        double depois = 0;
        std::vector<double> tempos;
        for (int i = 0; i < 2; ++i) { // the faster of two: the first one also reads the file in
            q.close();
            tempos.push_back(ms([&] {
                q.setSql(TformProcuraLembretes::kSqlFuturos);
                q.setParam(QStringLiteral("dnow"), Query::ParamType::Date, FromQDate(kHoje));
                q.setParam(QStringLiteral("hnow"), Query::ParamType::Time, FromQTime(kAgora));
                q.prepare();
                q.open();
                linhas = q.recordCount();
            }));
            depois = statusKiB("VmRSS");
        }
        const double tempo = *std::min_element(tempos.begin(), tempos.end());
        q.close();
        figura(QStringLiteral("busca.futuros.consulta_sozinha%1").arg(n), tempo, "ms",
               QStringLiteral("%1 linhas; Query open, sem janela").arg(linhas));
        figura(QStringLiteral("busca.futuros.consulta_sozinha.memoria%1").arg(n), (depois - antes) / 1024.0, "MiB",
               QStringLiteral("VmRSS com a consulta aberta, menos antes"));
    }

    return 0;
}
