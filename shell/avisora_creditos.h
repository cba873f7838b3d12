// The credits window: who made the program.
#pragma once

#include "platform/application.h"

class QLabel;

namespace avisora {

class GradBtn;

class TformCreditos : public Form {
    Q_OBJECT
public:
    explicit TformCreditos(QWidget *owner = nullptr);

    QLabel *labelProgramacao, *labelEdicao, *labelIlustracoes;
    QLabel *labelAutorProgramacao, *labelAutorEdicao, *labelAutorIlustracoes;
    GradBtn *GradBtn2;

    void GradBtn2Click();
};

} // namespace avisora
