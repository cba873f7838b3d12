// Where the 1.x data may be: the program-files folders, the Wine prefix, the walk that
// matches names without regard to case.
#include "legacy/legacy_location.h"

#include "platform/core/registry.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace avisora::legacy {

namespace {

const QString kChaveWindows = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
const QString kValorProgramas = QStringLiteral("ProgramFilesDir");
// Where 1.x put its data, below the program-files folder and on drive C.
const QStringList kCaminhoDados = {QStringLiteral("Zimbrel"), QStringLiteral("Lembrete"),
                                   QStringLiteral("Dados"), QStringLiteral("Reminder.dat")};
const QString kLugarFixo = QStringLiteral("c:\\Zimbrel\\Lembrete\\Dados\\Reminder.dat");

// "ProgramFilesDir" of the Windows key; empty when the key, the value or the registry
// itself is missing or the value is of another type. Never raises.
QString leProgramFilesDir()
{
    try {
        Registry registro(Registry::Root::LocalMachine);
        if (!registro.openKey(kChaveWindows, false))
            return {};
        QString valor;
        try {
            valor = registro.readString(kValorProgramas);
        } catch (const std::exception &) {
            // A value of another type counts as none: the other places are looked in.
        }
        registro.closeKey();
        return valor;
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

QString winePrefix()
{
    QString prefixo = qEnvironmentVariable("WINEPREFIX");
    if (prefixo.isEmpty())
        prefixo = QDir::homePath() + QStringLiteral("/.wine");
    return QDir::cleanPath(prefixo);
}

QString localPath(const QString &windowsPath)
{
#ifdef _WIN32
    return windowsPath;
#else
    static const QRegularExpression unidade(QStringLiteral("^([A-Za-z]):(?:[\\\\/]|$)"));
    const QRegularExpressionMatch m = unidade.match(windowsPath);
    if (!m.hasMatch())
        return windowsPath;
    const QChar letra = m.captured(1).at(0).toLower();
    const QString raiz = letra == QLatin1Char('c')
        ? winePrefix() + QStringLiteral("/drive_c")
        : winePrefix() + QStringLiteral("/dosdevices/") + letra + QLatin1Char(':');
    QString resto = windowsPath.mid(2);
    resto.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(raiz + QLatin1Char('/') + resto);
#endif
}

QString entryNoCase(const QDir &folder, const QString &name, QDir::Filters filters)
{
    // The name as a filter (QDir matches filters without regard to case) spares the
    // stat of every other entry of a large folder; a name that reads as a pattern
    // lists them all.
    const bool pattern = name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))
                         || name.contains(QLatin1Char('['));
    const QStringList nomes = pattern ? folder.entryList(filters | QDir::NoDotAndDotDot, QDir::Name)
                                      : folder.entryList({name}, filters | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &candidato : nomes)
        if (candidato.compare(name, Qt::CaseInsensitive) == 0)
            return candidato;
    return {};
}

QString findFileNoCase(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (info.isFile())
        return path;
#ifdef _WIN32
    return {};
#else
    // Walk down from the root; a component missing by its exact name is looked for
    // without regard to case in the folder reached so far.
    const QStringList partes = QDir::cleanPath(info.absoluteFilePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString atual = QStringLiteral("/");
    for (const QString &parte : partes) {
        QString proximo = QDir(atual).filePath(parte);
        if (!QFileInfo::exists(proximo)) {
            const QString achado = entryNoCase(QDir(atual), parte);
            if (achado.isEmpty())
                return {};
            proximo = QDir(atual).filePath(achado);
        }
        atual = proximo;
    }
    return QFileInfo(atual).isFile() ? atual : QString();
#endif
}

QStringList programFilesFolders()
{
    QStringList pastas;
    const QString registro = leProgramFilesDir();
#ifdef _WIN32
    // The key opens only with full access, which a user without administrator rights
    // lacks, and a 64-bit program's view of it names "Program Files" where a 32-bit
    // 1.x went to "Program Files (x86)": the folders Windows names in the environment
    // are looked in too.
    pastas << registro << qEnvironmentVariable("ProgramFiles(x86)") << qEnvironmentVariable("ProgramFiles");
#else
    if (!registro.isEmpty()) {
        pastas << localPath(registro);
    } else {
        // A user coming from Windows keeps the 1.x data in a Wine prefix; a 64-bit
        // prefix puts 32-bit programs in "Program Files (x86)".
        const QString driveC = winePrefix() + QStringLiteral("/drive_c/");
        pastas << driveC + QStringLiteral("Program Files") << driveC + QStringLiteral("Program Files (x86)");
    }
#endif
    pastas.removeAll(QString());
    pastas.removeDuplicates();
    return pastas;
}

QString dataFileBelow(QString pasta)
{
    while (pasta.size() > 1 && (pasta.endsWith(QLatin1Char('/')) || pasta.endsWith(QLatin1Char('\\'))))
        pasta.chop(1);
    const QChar separador = QDir::separator();
    return pasta + separador + kCaminhoDados.join(separador);
}

QString fixedDataFile() { return localPath(kLugarFixo); }

} // namespace avisora::legacy
