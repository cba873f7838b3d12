// Loading the sync module from the program folder.
#include "sync_resident/sync_module.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLibrary>
#include <QThread>

namespace avisora::sync {

namespace {

struct State {
    SyncModule *module = nullptr;
    bool tried = false;
    QString error;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

SyncModule *SyncModuleLoader::module(QObject *owner)
{
    State &s = state();
    if (s.module || s.tried || !QCoreApplication::instance())
        return s.module;
    s.tried = true;
    QLibrary library(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kSyncModuleFile));
    // Stays loaded for the rest of the run: the service's code lives in it.
    const auto create = reinterpret_cast<CreateSyncModule>(library.resolve(kSyncModuleEntry));
    if (!create) {
        s.error = QStringLiteral("O módulo de sincronização não pôde ser carregado: %1").arg(library.errorString());
        return nullptr;
    }
    s.module = create(owner ? owner : QCoreApplication::instance());
    return s.module;
}

bool SyncModuleLoader::loaded()
{
    return state().module != nullptr;
}

QString SyncModuleLoader::error()
{
    return state().error;
}

void SyncModuleLoader::shutdown()
{
    State &s = state();
    if (!s.module)
        return;
    // A job in flight ends within the client's limits; the program's end waits for it
    // a little, and otherwise leaves the service as it is (its thread still uses it)
    // for the process's end to take.
    QDeadlineTimer deadline(3000);
    while (s.module->busy() && !deadline.hasExpired())
        QThread::msleep(20);
    if (!s.module->busy())
        delete s.module;
    s.module = nullptr;
    s.tried = false;
}

} // namespace avisora::sync
