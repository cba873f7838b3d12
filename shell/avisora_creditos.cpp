// The credits window.
#include "shell/avisora_creditos.h"

#include "platform/artwork.h"
#include "platform/geometry.h"
#include "platform/grad_btn.h"

#include <QLabel>

namespace avisora {

namespace {

constexpr int kClientWidth = 324;
constexpr int kClientHeight = 185;
const QString kAutores = QStringLiteral("Equipe Avisora");

// A label over the picture: its text in Arial at a pixel height.
QLabel *rotulo(QWidget *parent, const char *name, const QString &text, int pixels, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(Artwork::arial(pixels, bold));
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

TformCreditos::TformCreditos(QWidget *owner) : Form(owner)
{
    setObjectName(QStringLiteral("formCreditos"));
    setWindowTitle(QStringLiteral("Avisora 99"));
    setClientSize(kClientWidth, kClientHeight);
    setMinimizeButton(false);
    setInterceptMinimize(false);
    setBackground(Artwork::credits(QSize(325, 235))); // its top-left part fills the client area

    // The headings in bold 16 px, a name under each in 13 px.
    labelProgramacao = rotulo(this, "labelProgramacao", QStringLiteral("Programação:"), 16, true);
    labelAutorProgramacao = rotulo(this, "labelAutorProgramacao", kAutores, 13);
    labelEdicao = rotulo(this, "labelEdicao", QStringLiteral("Edição:"), 16, true);
    labelAutorEdicao = rotulo(this, "labelAutorEdicao", kAutores, 13);
    labelIlustracoes = rotulo(this, "labelIlustracoes", QStringLiteral("Ilustrações:"), 16, true);
    labelAutorIlustracoes = rotulo(this, "labelAutorIlustracoes", kAutores, 13);
    GradBtn2 = new GradBtn(QStringLiteral("&OK"), this);
    GradBtn2->setObjectName(QStringLiteral("GradBtn2"));
    connect(GradBtn2, &QPushButton::clicked, this, &TformCreditos::GradBtn2Click);

    // Place and size; a width of 0 leaves a label at its own size.
    applyPlaces({
        // control               left  top  width height
        {labelProgramacao,          48,   64,    0,    0},
        {labelAutorProgramacao,     48,   82,    0,    0},
        {labelEdicao,               48,  103,    0,    0},
        {labelAutorEdicao,          48,  121,    0,    0},
        {labelIlustracoes,          48,  143,    0,    0},
        {labelAutorIlustracoes,     48,  161,    0,    0},
        {GradBtn2,                 236,  151,   69,   23},
    });
}

void TformCreditos::GradBtn2Click() { close(); }

} // namespace avisora
