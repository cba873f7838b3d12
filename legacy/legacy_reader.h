// The 1.x reminder data: "Reminder.dat", its widened working copy "Teste.dat" and the n.LBT texts.
//
// Version 1.x kept one 22-byte record per reminder in "Reminder.dat" (no header, no
// trailer) and the text of record n (from 0) in the file "n.LBT" beside it (0.LBT,
// 10.LBT: decimal, no leading zeros). Bytes 12..19 of a record are a little-endian
// IEEE double: the 1.x day count, on which 1 January of year 1 is day 1 and
// 30 December 1899 is day 693594, the fraction being the time of day.
//
//   1 January 1999 08:30  is 729755.3541666...  in 1.x,  36161.3541666...  here.
//
// The conversion reads the data through a working copy "Teste.dat" in which every byte
// whose position counted from 1 is a multiple of 22 (the last byte of each complete
// record) is written three times, so each complete record becomes a 24-byte
// RegistroLembrete with the double still at offset 12; the bytes of a trailing
// partial record are copied once each. A 44-byte file gives a 48-byte copy, a
// 45-byte one a 49-byte copy whose last byte is a partial record that fails to read.
//
// Nothing of 1.x is written: "Reminder.dat" and the texts are opened read-only (on
// Linux without updating their access times, where the user owns them), so a
// backup on read-only media converts too (the working copy then goes to a temporary
// folder when the data folder refuses it). On file systems that tell case apart,
// "Reminder.dat", "Teste.dat" and the ".LBT" names are matched without regard to case.
//
// The device functions below work on any QIODevice and report failure through their
// result and error text; LegacyReader runs them over the files. No function here
// shows a message: the converter window decides what the user reads.
#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

class QFile;
class QTemporaryDir;

namespace avisora::legacy {

inline constexpr int kTamanhoRegistro1x = 22;       // bytes of a record of "Reminder.dat"
inline constexpr int kTamanhoRegistroLembrete = 24; // bytes of a record of the working copy
inline constexpr int kPosicaoDataHora = 12;         // offset of DataHora in either record
inline constexpr double kDiaZero1x = 693594;        // 30 December 1899 in the 1.x day count
// A text file larger than this is refused rather than read into memory (1.x texts are
// a few kilobytes; the windows take 1023 characters).
inline constexpr qint64 kTamanhoMaximoTexto = 16 * 1024 * 1024;

// One reminder of the 1.x data, as the conversion stores it.
struct LegacyRecord {
    qint64 numero = 0;   // n: the record's position from 0; its text is n.LBT
    double dataHora = 0; // DataHora − 693594: days since 30 December 1899, time as fraction
    QString texto;       // the text, lines ending in CR LF
};

// Writes the working copy of the 1.x data read from `reminder` into `copy` (both open).
// Returns false on the first failed read or write, with the reason in *error.
bool widenLegacyData(QIODevice &reminder, QIODevice &copy, QString *error = nullptr);

enum class RecordRead {
    Record,  // one record read; dataHora holds DataHora − 693594
    End,     // the device was at its end: no record
    Invalid, // a partial record at the end, or a DataHora that is no date (*error); the
             // device is past it, at the next record or at the end
    Failed,  // a read error (*error)
};

// Reads the RegistroLembrete at the device's position (a multiple of 24 from the start).
// DataHora must name a day from 1 January 0001 to 31 December 9999; NaN, infinities
// and values outside are Invalid, so that no caller turns them into a date.
RecordRead readRegistroLembrete(QIODevice &copy, double &dataHora, QString *error = nullptr);

// The text held in the bytes of a 1.x text file: cut at the first zero byte, every
// CR LF, lone CR and lone LF made CR LF, decoded from Windows-1252.
QString decodeLegacyText(QByteArrayView bytes);

// Reads a whole 1.x text file from `device` (open) and decodes it as above. Fails on a
// read error or a file above kTamanhoMaximoTexto.
bool readLegacyText(QIODevice &device, QString &text, QString *error = nullptr);

// Windows-1252 to Unicode: 0x80–0x9F to the typographic signs (0x80 €, 0x93 “, 0x94 ”),
// the five codes the code page leaves unassigned to the C1 controls of the same number,
// the rest as in Latin-1.
QString fromWindows1252(QByteArrayView bytes);

// Reads 1.x data through its working copy:
//
//   LegacyReader reader;
//   if (reader.makeWorkingCopy(path) && reader.open())
//       for (LegacyRecord r; reader.next(r);)
//           store(r);
//   bool ok = !reader.hasError();
//   reader.removeWorkingCopy();
//
// A record that cannot be converted — its date and time no date, a partial record at
// the end, its text missing, unreadable or too large — is passed over: next() goes on
// with the record after it, and skipped() names each one passed over and why. Only a
// failure of the data itself (the working copy cannot be made, opened or read) ends
// the reading: every later call returns false, and errorString() says what failed (in
// Portuguese, with the file's name). The destructor closes the files and removes the
// working copy.
class LegacyReader {
public:
    LegacyReader();
    ~LegacyReader();
    LegacyReader(const LegacyReader &) = delete;
    LegacyReader &operator=(const LegacyReader &) = delete;

    // The existing file that `path` names, its components matched without regard to
    // case when none has the exact name (legacy/legacy_location.h); empty when there is none.
    static QString locate(const QString &path);

    // Makes "Teste.dat" beside the "Reminder.dat" named by `reminderDat`, replacing a
    // stale one. When the data folder cannot take it, the copy goes to a temporary
    // folder of its own; workingCopyPath() tells where.
    bool makeWorkingCopy(const QString &reminderDat);
    // Opens the working copy for reading records.
    bool open();
    // Delivers the next record with its text; false at the end or on failure (hasError()).
    bool next(LegacyRecord &record);
    bool atEnd() const;
    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // The records passed over so far, in their order: "Lembrete 3: …" with the reason.
    QStringList skipped() const { return m_skipped; }

    // Closes the working copy (when open) and deletes it; a missing copy is no error.
    void removeWorkingCopy();

    QString dataFolder() const { return m_dataFolder; }
    QString workingCopyPath() const { return m_copyPath; }
    // The text file of record n (n.LBT in the data folder, matched without regard to
    // case); empty when there is none.
    QString textFilePath(qint64 numero);

private:
    bool fail(const QString &message);
    void skip(qint64 numero, const QString &reason);
    bool createCopy(const QString &folder, QFile &reminder, QString &reason);

    QString m_reminderPath;
    QString m_dataFolder;
    QString m_copyPath;
    std::unique_ptr<QFile> m_copy;
    std::unique_ptr<QTemporaryDir> m_tempFolder;
    QHash<QString, QString> m_namesNoCase; // lower-case name → name in the data folder
    bool m_namesRead = false;
    bool m_atEnd = false;
    QString m_error;
    QStringList m_skipped;
};

// Reads the records of a LegacyReader ahead of their use, on a thread of its own, so
// that opening and reading each text overlaps what the caller does with the record
// before (the converter's synced commit of it):
//
//   if (reader.makeWorkingCopy(path) && reader.open()) {
//       LegacyReadAhead ahead(reader);
//       for (LegacyRecord r; ahead.next(r);)
//           store(r);
//   }
//   bool ok = !reader.hasError();
//
// next() delivers the records of reader.next() in their order, kRecordsAhead at most
// read and not yet delivered; after the last one it returns false, and reader tells
// whether it ended at the end or at a failure. Until then the reader belongs to the
// thread. The destructor stops the reading and waits for the thread (at most the read
// of one record), so a caller that stops early just lets the object go.
class LegacyReadAhead {
public:
    static constexpr std::size_t kRecordsAhead = 64;

    explicit LegacyReadAhead(LegacyReader &reader);
    ~LegacyReadAhead();
    LegacyReadAhead(const LegacyReadAhead &) = delete;
    LegacyReadAhead &operator=(const LegacyReadAhead &) = delete;

    // The next record; false once the reader returned false (the thread has ended).
    // What the reader threw (out of memory) is thrown here.
    bool next(LegacyRecord &record);

private:
    void run();
    void finish();

    LegacyReader &m_reader;
    std::mutex m_mutex;
    std::condition_variable m_ready; // a record, or the end, for next()
    std::condition_variable m_room;  // room for more records, or the stop, for the thread
    std::deque<LegacyRecord> m_records;
    bool m_ended = false; // the reader returned false
    bool m_stop = false;
    std::exception_ptr m_thrown;
    std::thread m_thread;
};

} // namespace avisora::legacy
