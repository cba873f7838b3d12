// The credits window.
#include "shell/avisora_creditos.h"

#include "platform/artwork.h"
#include "platform/grad_btn.h"

#include <QLabel>

namespace avisora {

namespace {

// The window's geometry: client area, headings at left 48 (bold Arial 16 px), a name
// under each (Arial 13 px), the OK button.
constexpr int kClientWidth = 324;
constexpr int kClientHeight = 185;
constexpr int kLeft = 48;

struct Credit {
    const char *headingName;
    const char *heading;
    int headingTop;
    const char *nameName;
    int nameTop;
};
constexpr Credit kCredits[] = {
    {"labelProgramacao", "Programação:", 64, "labelAutorProgramacao", 82},
    {"labelEdicao", "Edição:", 103, "labelAutorEdicao", 121},
    {"labelIlustracoes", "Ilustrações:", 143, "labelAutorIlustracoes", 161},
};
const QString kAutores = QStringLiteral("Equipe Avisora");

} // namespace

TformCreditos::TformCreditos(QWidget *owner) : Form(owner)
{
    setObjectName(QStringLiteral("formCreditos"));
    setWindowTitle(QStringLiteral("Avisora 99"));
    setClientSize(kClientWidth, kClientHeight);
    setMinimizeButton(false);
    setInterceptMinimize(false);
    setBackground(Artwork::credits(QSize(325, 235))); // its top-left part fills the client area

    QLabel **headings[] = {&labelProgramacao, &labelEdicao, &labelIlustracoes};
    QLabel **names[] = {&labelAutorProgramacao, &labelAutorEdicao, &labelAutorIlustracoes};
    for (size_t i = 0; i < std::size(kCredits); ++i) {
        auto *heading = new QLabel(QString::fromUtf8(kCredits[i].heading), this);
        heading->setObjectName(QLatin1String(kCredits[i].headingName));
        heading->setFont(Artwork::arial(16, true));
        heading->setAttribute(Qt::WA_TranslucentBackground);
        heading->move(kLeft, kCredits[i].headingTop);
        heading->adjustSize();
        *headings[i] = heading;

        auto *name = new QLabel(kAutores, this);
        name->setObjectName(QLatin1String(kCredits[i].nameName));
        name->setFont(Artwork::arial(13));
        name->setAttribute(Qt::WA_TranslucentBackground);
        name->move(kLeft, kCredits[i].nameTop);
        name->adjustSize();
        *names[i] = name;
    }

    GradBtn2 = new GradBtn(QStringLiteral("&OK"), this);
    GradBtn2->setObjectName(QStringLiteral("GradBtn2"));
    GradBtn2->setGeometry(236, 151, 69, 23);
    connect(GradBtn2, &QPushButton::clicked, this, &TformCreditos::GradBtn2Click);
}

void TformCreditos::GradBtn2Click() { close(); }

} // namespace avisora
