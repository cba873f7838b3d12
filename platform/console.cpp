// Attaching to the starting terminal's console, and writing to it.
#include "platform/console.h"

#ifdef _WIN32
#include <QStringDecoder>

#include <windows.h>
#include <io.h>
#endif

namespace avisora {

void attachParentConsole()
{
#ifdef _WIN32
    // The handles' types are read before attaching: one already pointed at a file or a pipe has a
    // known type and keeps its target, and only unconnected ones are reopened on the console.
    const bool outGoesSomewhere = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN;
    const bool errGoesSomewhere = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) != FILE_TYPE_UNKNOWN;
    // Attaching fails when the parent process has no console, and then nothing is changed.
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!outGoesSomewhere)
        std::freopen("CONOUT$", "w", stdout);
    if (!errGoesSomewhere)
        std::freopen("CONOUT$", "w", stderr);
#endif
}

#ifdef _WIN32
namespace {

// The UTF-8 that QTextStream writes, decoded (a character cut between two writes
// waits for its end) and handed to the console as UTF-16.
class ConsoleDevice : public QIODevice {
public:
    // Opened unbuffered, so every write from the stream reaches writeData at once.
    explicit ConsoleDevice(HANDLE console) : m_console(console) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // The decoder keeps its state across calls, holding an incomplete trailing UTF-8 sequence
        // back until the next write completes it.
        const QString text = m_decoder.decode(QByteArrayView(data, size));
        const auto *chars = reinterpret_cast<const wchar_t *>(text.utf16());
        qsizetype left = text.size();
        while (left > 0) {
            DWORD written = 0;
            const DWORD chunk = DWORD(qMin<qsizetype>(left, 8192));
            // A failed write, or one that writes nothing, returns -1 instead of looping forever on
            // the same chunk.
            if (!WriteConsoleW(m_console, chars, chunk, &written, nullptr) || written == 0)
                return -1;
            chars += written;
            left -= written;
        }
        // The whole byte count is reported, since the decoder has taken every byte, including any
        // it holds back.
        return size;
    }

private:
    HANDLE m_console;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};

} // namespace
#endif

std::unique_ptr<QIODevice> openConsole(FILE *stream)
{
#ifdef _WIN32
    // Flushed first, so text buffered earlier through the C stream appears before what the device
    // writes.
    std::fflush(stream);
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console handle, so a file or a pipe falls through to
    // nullptr.
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode))
        return std::make_unique<ConsoleDevice>(handle);
#else
    Q_UNUSED(stream);
#endif
    return nullptr;
}

} // namespace avisora
