// Reading the 1.x reminder data through its widened working copy.
#include "legacy/legacy_reader.h"

#include "legacy/legacy_location.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace avisora::legacy {

namespace {

const QString kNomeCopia = QStringLiteral("Teste.dat");

// 1.x day counts of 1 January 0001 and of the day after 31 December 9999.
constexpr double kPrimeiroDia1x = 1;
constexpr double kAposUltimoDia1x = 3652060;

bool setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool atEndOf(const QIODevice &device)
{
    return device.isSequential() ? device.atEnd() : device.pos() >= device.size();
}

// Code points of 0x80..0x9F in Windows-1252; the unassigned five keep their C1 value.
constexpr char16_t kCp1252Alto[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

QChar cp1252(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(kCp1252Alto[byte - 0x80]);
    return QChar(char16_t(byte));
}

// Opens a file of the 1.x data for reading. On Linux without touching its access time
// (O_NOATIME): the conversion only reads the 1.x data, and every access time written
// would be one more inode for the conversion's synced commits to carry to the disk.
// Only the files' owner may ask for that; other files open as usual.
bool openForReading(QFile &file, const QString &path)
{
    file.setFileName(path);
#ifdef Q_OS_LINUX
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return true;
        ::close(fd);
    }
    // What failed, in the words QFile uses for it.
#endif
    return file.open(QIODevice::ReadOnly);
}

} // namespace

bool widenLegacyData(QIODevice &reminder, QIODevice &copy, QString *error)
{
    char entrada[64 * 1024];
    QByteArray saida;
    saida.reserve(sizeof entrada + 2 * (sizeof entrada / kTamanhoRegistro1x + 1));
    qint64 lidos = 0; // p: bytes read so far
    for (;;) {
        const qint64 n = reminder.read(entrada, sizeof entrada);
        if (n < 0)
            return setError(error, QStringLiteral("erro de leitura: %1").arg(reminder.errorString()));
        if (n == 0)
            return true;
        saida.clear();
        for (qint64 i = 0; i < n; ++i) {
            saida.append(entrada[i]);
            if (++lidos % kTamanhoRegistro1x == 0) {
                saida.append(entrada[i]);
                saida.append(entrada[i]);
            }
        }
        if (copy.write(saida) != saida.size())
            return setError(error, QStringLiteral("erro de gravação: %1").arg(copy.errorString()));
    }
}

RecordRead readRegistroLembrete(QIODevice &copy, double &dataHora, QString *error)
{
    if (atEndOf(copy))
        return RecordRead::End;
    unsigned char registro[kTamanhoRegistroLembrete];
    qint64 lidos = 0;
    while (lidos < kTamanhoRegistroLembrete) {
        const qint64 n = copy.read(reinterpret_cast<char *>(registro) + lidos, kTamanhoRegistroLembrete - lidos);
        if (n < 0) {
            setError(error, QStringLiteral("erro de leitura: %1").arg(copy.errorString()));
            return RecordRead::Failed;
        }
        if (n == 0)
            break;
        lidos += n;
    }
    if (lidos < kTamanhoRegistroLembrete) {
        setError(error, QStringLiteral("registro incompleto (%1 de %2 bytes)").arg(lidos).arg(kTamanhoRegistroLembrete));
        return RecordRead::Invalid;
    }
    const quint64 bits = qFromLittleEndian<quint64>(registro + kPosicaoDataHora);
    double valor = 0;
    static_assert(sizeof valor == sizeof bits);
    std::memcpy(&valor, &bits, sizeof valor);
    if (!std::isfinite(valor) || valor < kPrimeiroDia1x || valor >= kAposUltimoDia1x) {
        setError(error, QStringLiteral("data e hora inválidas (%1)").arg(valor, 0, 'g', 17));
        return RecordRead::Invalid;
    }
    dataHora = valor - kDiaZero1x;
    return RecordRead::Record;
}

QString fromWindows1252(QByteArrayView bytes)
{
    QString texto(bytes.size(), Qt::Uninitialized);
    QChar *destino = texto.data();
    for (const char c : bytes)
        *destino++ = cp1252(static_cast<unsigned char>(c));
    return texto;
}

QString decodeLegacyText(QByteArrayView bytes)
{
    const char *inicio = bytes.data();
    const char *fim = std::find(inicio, inicio + bytes.size(), '\0');
    QString texto;
    texto.reserve(fim - inicio);
    for (const char *c = inicio; c != fim; ++c) {
        if (*c == '\r') {
            texto += QLatin1String("\r\n");
            if (c + 1 != fim && c[1] == '\n')
                ++c;
        } else if (*c == '\n') {
            texto += QLatin1String("\r\n");
        } else {
            texto += cp1252(static_cast<unsigned char>(*c));
        }
    }
    return texto;
}

bool readLegacyText(QIODevice &device, QString &text, QString *error)
{
    const auto grandeDemais = [&] {
        return setError(error, QStringLiteral("texto grande demais (mais de %1 bytes)").arg(kTamanhoMaximoTexto));
    };
    if (!device.isSequential() && device.size() > kTamanhoMaximoTexto)
        return grandeDemais();
    QByteArray bytes;
    char bloco[16 * 1024];
    for (;;) {
        const qint64 n = device.read(bloco, sizeof bloco);
        if (n < 0)
            return setError(error, QStringLiteral("erro de leitura: %1").arg(device.errorString()));
        if (n == 0)
            break;
        if (bytes.size() + n > kTamanhoMaximoTexto)
            return grandeDemais();
        bytes.append(bloco, n);
    }
    text = decodeLegacyText(bytes);
    return true;
}

LegacyReader::LegacyReader() = default;

LegacyReader::~LegacyReader()
{
    removeWorkingCopy();
}

QString LegacyReader::locate(const QString &path)
{
    return findFileNoCase(path);
}

bool LegacyReader::fail(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
    m_copy.reset();
    return false;
}

// Creates "Teste.dat" in `folder`, replacing a stale one of any case, and fills it from
// `reminder`. False with `reason` set; m_copy stays null when the file could not even
// be created, so that the caller can try another folder.
bool LegacyReader::createCopy(const QString &folder, QFile &reminder, QString &reason)
{
    const QDir dir(folder);
    for (QString stale = entryNoCase(dir, kNomeCopia, QDir::Files | QDir::Hidden | QDir::System); !stale.isEmpty(); stale = entryNoCase(dir, kNomeCopia, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString stalePath = dir.filePath(stale);
        if (QFile::remove(stalePath))
            continue;
        // A read-only stale copy (Windows refuses to delete those) is still ours to replace.
        QFile::setPermissions(stalePath, QFile::permissions(stalePath) | QFileDevice::WriteOwner);
        if (!QFile::remove(stalePath))
            break; // creating the copy below fails and says why
    }

    const QString path = dir.filePath(kNomeCopia);
    auto copy = std::make_unique<QFile>(path);
    if (!copy->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        reason = QStringLiteral("Não foi possível criar \"%1\": %2").arg(path, copy->errorString());
        return false;
    }
    m_copy = std::move(copy);
    m_copyPath = path;

    QString why;
    if (!reminder.seek(0) || !widenLegacyData(reminder, *m_copy, &why) || !m_copy->flush()) {
        if (why.isEmpty())
            why = m_copy->error() != QFileDevice::NoError ? m_copy->errorString() : reminder.errorString();
        reason = QStringLiteral("Não foi possível copiar \"%1\" para \"%2\": %3").arg(reminder.fileName(), path, why);
        return false;
    }
    m_copy->close();
    if (m_copy->error() != QFileDevice::NoError) {
        reason = QStringLiteral("Não foi possível gravar \"%1\": %2").arg(path, m_copy->errorString());
        return false;
    }
    m_copy.reset();
    return true;
}

bool LegacyReader::makeWorkingCopy(const QString &reminderDat)
{
    removeWorkingCopy();
    m_error.clear();
    m_skipped.clear();
    m_atEnd = false;
    m_namesNoCase.clear();
    m_namesRead = false;

    const QString path = locate(reminderDat);
    if (path.isEmpty())
        return fail(QStringLiteral("O arquivo \"%1\" não existe.").arg(reminderDat));
    m_reminderPath = path;
    m_dataFolder = QFileInfo(path).absolutePath();

    QFile reminder;
    if (!openForReading(reminder, path))
        return fail(QStringLiteral("Não foi possível abrir \"%1\": %2").arg(path, reminder.errorString()));

    QString reason;
    if (createCopy(m_dataFolder, reminder, reason))
        return true;
    if (m_copy) { // created, but filling it failed: another folder would fail the same way
        removeWorkingCopy();
        return fail(reason);
    }

    // The data folder takes no file (read-only media, no write permission): the copy
    // is ours alone, so a temporary folder serves as well.
    m_tempFolder = std::make_unique<QTemporaryDir>();
    if (!m_tempFolder->isValid()) {
        m_tempFolder.reset();
        return fail(reason);
    }
    QString again;
    if (createCopy(m_tempFolder->path(), reminder, again))
        return true;
    removeWorkingCopy();
    return fail(reason + QLatin1Char('\n') + again);
}

bool LegacyReader::open()
{
    if (hasError())
        return false;
    if (m_copyPath.isEmpty())
        return fail(QStringLiteral("A cópia de trabalho \"%1\" não foi feita.").arg(kNomeCopia));
    auto copy = std::make_unique<QFile>(m_copyPath);
    if (!copy->open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Não foi possível abrir \"%1\": %2").arg(m_copyPath, copy->errorString()));
    m_copy = std::move(copy);
    m_atEnd = false;
    return true;
}

bool LegacyReader::atEnd() const
{
    return m_atEnd;
}

QString LegacyReader::textFilePath(qint64 numero)
{
    const QString name = QString::number(numero) + QStringLiteral(".LBT");
    const QDir folder(m_dataFolder);
    if (QFileInfo::exists(folder.filePath(name)))
        return folder.filePath(name);
    if (!m_namesRead) {
        // Read once: a folder of thousands of texts must not be listed per record.
        const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString &entry : names)
            if (!m_namesNoCase.contains(entry.toLower()))
                m_namesNoCase.insert(entry.toLower(), entry); // the first in name order
        m_namesRead = true;
    }
    const auto it = m_namesNoCase.constFind(name.toLower());
    return it == m_namesNoCase.cend() ? QString() : folder.filePath(*it);
}

bool LegacyReader::next(LegacyRecord &record)
{
    if (hasError() || m_atEnd)
        return false;
    if (!m_copy || !m_copy->isOpen())
        return fail(QStringLiteral("A cópia de trabalho não está aberta."));

    for (;;) {
        const qint64 numero = m_copy->pos() / kTamanhoRegistroLembrete;
        double dataHora = 0;
        QString reason;
        switch (readRegistroLembrete(*m_copy, dataHora, &reason)) {
        case RecordRead::End:
            m_atEnd = true;
            return false;
        case RecordRead::Failed:
            return fail(QStringLiteral("Lembrete %1 de \"%2\": %3").arg(numero).arg(m_reminderPath, reason));
        case RecordRead::Invalid:
            skip(numero, reason);
            continue;
        case RecordRead::Record:
            break;
        }

        // n.LBT by its exact name first: one open a record; the listing of the folder
        // only when there is no such file (another case of the name).
        const QString nome = QString::number(numero) + QStringLiteral(".LBT");
        QString textPath = m_dataFolder.endsWith(QLatin1Char('/')) ? m_dataFolder + nome
                                                                   : m_dataFolder + QLatin1Char('/') + nome;
        QFile text;
        if (!openForReading(text, textPath)) {
            const bool exists = QFileInfo::exists(textPath);
            if (!exists) {
                textPath = textFilePath(numero);
                if (textPath.isEmpty()) {
                    skip(numero, QStringLiteral("o texto (%1.LBT) não existe em \"%2\"").arg(numero).arg(m_dataFolder));
                    continue;
                }
            }
            if (exists || !openForReading(text, textPath)) {
                skip(numero, QStringLiteral("não foi possível abrir \"%1\": %2").arg(textPath, text.errorString()));
                continue;
            }
        }
        QString texto;
        if (!readLegacyText(text, texto, &reason)) {
            skip(numero, QStringLiteral("não foi possível ler \"%1\": %2").arg(textPath, reason));
            continue;
        }

        record.numero = numero;
        record.dataHora = dataHora;
        record.texto = texto;
        return true;
    }
}

void LegacyReader::skip(qint64 numero, const QString &reason)
{
    m_skipped << QStringLiteral("Lembrete %1: %2").arg(numero).arg(reason);
}

void LegacyReader::removeWorkingCopy()
{
    m_copy.reset();
    if (!m_copyPath.isEmpty())
        QFile::remove(m_copyPath);
    m_copyPath.clear();
    m_tempFolder.reset();
    m_atEnd = false;
}

LegacyReadAhead::LegacyReadAhead(LegacyReader &reader) : m_reader(reader)
{
    m_thread = std::thread([this] { run(); });
}

LegacyReadAhead::~LegacyReadAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_room.notify_one();
    finish();
}

void LegacyReadAhead::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}

void LegacyReadAhead::run()
{
    for (;;) {
        LegacyRecord record;
        bool read = false;
        std::exception_ptr thrown;
        try {
            read = m_reader.next(record); // outside the lock: next() waits only for a full queue
        } catch (...) {
            thrown = std::current_exception();
        }
        std::unique_lock lock(m_mutex);
        if (!read) {
            m_ended = true;
            m_thrown = thrown;
            lock.unlock();
            m_ready.notify_one();
            return;
        }
        const bool wasEmpty = m_records.empty();
        m_records.push_back(std::move(record));
        if (wasEmpty)
            m_ready.notify_one();
        // Full: wait until half of it was taken, not woken for every record.
        if (m_records.size() >= kRecordsAhead)
            m_room.wait(lock, [this] { return m_stop || m_records.size() <= kRecordsAhead / 2; });
        if (m_stop)
            return;
    }
}

bool LegacyReadAhead::next(LegacyRecord &record)
{
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [this] { return !m_records.empty() || m_ended; });
    if (m_records.empty()) {
        lock.unlock();
        finish(); // the reader is the caller's again
        if (m_thrown)
            std::rethrow_exception(std::exchange(m_thrown, nullptr));
        return false;
    }
    record = std::move(m_records.front());
    m_records.pop_front();
    const bool half = m_records.size() == kRecordsAhead / 2;
    lock.unlock();
    if (half)
        m_room.notify_one();
    return true;
}

} // namespace avisora::legacy
