// The sound an alarm plays: the chosen one, else the default one.
#include "settings/som_do_alarme.h"

#include "settings/avisora_configdados.h"

#include <QFileInfo>

namespace avisora {

QString SomATocar()
{
    if (SomLembrete.isEmpty())
        return {};
    if (QFileInfo(SomLembrete).isFile())
        return SomLembrete;
    const QString padrao = SomPadrao();
    return QFileInfo(padrao).isFile() ? padrao : QString();
}

} // namespace avisora
