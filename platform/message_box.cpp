// Message boxes and file dialogs over QMessageBox and Qt's own file dialog.
#include "platform/message_box.h"

#include "platform/application.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>

namespace avisora {

namespace {

struct Seam {
    std::optional<bool> nextAnswer;
    std::function<bool(const MessageBox::Shown &)> hook;
    QList<MessageBox::Shown> shown;
    std::optional<QString> nextPath;
    QStringList lastRequest;
};

Seam &seam()
{
    static Seam s;
    return s;
}

QString captionOr(const QString &caption)
{
    if (!caption.isEmpty())
        return caption;
    if (Application *app = Application::instance())
        return app->productTitle();
    return QStringLiteral("Avisora 2.0");
}

// Answers the box from the seam when a test asked for it; true when answered.
bool answeredBySeam(const MessageBox::Shown &box, bool *answer)
{
    Seam &s = seam();
    if (s.hook) {
        *answer = s.hook(box);
        return true;
    }
    if (s.nextAnswer) {
        *answer = *s.nextAnswer;
        s.nextAnswer.reset();
        return true;
    }
    return false;
}

// Each sentence of the text on a line of its own, so that the box's wrapping never
// leaves the last words of a question alone on a line.
QString shownLines(const QString &text)
{
    static const QRegularExpression sentenceEnd(QStringLiteral("([.!?]) +(?=[A-ZÀ-Ý\"])"));
    QString lines = text;
    return lines.replace(sentenceEnd, QStringLiteral("\\1\n"));
}

bool showBox(QWidget *owner, const MessageBox::Shown &box)
{
    const OwnerHold hold(owner);
    QMessageBox mb(owner);
    mb.setObjectName(QStringLiteral("messageBox"));
    mb.setWindowTitle(box.caption);
    mb.setText(shownLines(box.text));
    mb.setTextFormat(Qt::PlainText);
    mb.setIcon(QMessageBox::NoIcon);
    mb.setWindowModality(Qt::ApplicationModal);
    if (box.question) {
        mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        QAbstractButton *yes = mb.button(QMessageBox::Yes);
        QAbstractButton *no = mb.button(QMessageBox::No);
        yes->setText(QStringLiteral("&Sim"));
        yes->setObjectName(QStringLiteral("buttonSim"));
        no->setText(QStringLiteral("&Não"));
        no->setObjectName(QStringLiteral("buttonNao"));
        mb.setDefaultButton(QMessageBox::Yes);
    } else {
        mb.setStandardButtons(QMessageBox::Ok);
        QAbstractButton *ok = mb.button(QMessageBox::Ok);
        ok->setText(QStringLiteral("OK"));
        ok->setObjectName(QStringLiteral("buttonOk"));
    }
    return mb.exec() == QMessageBox::Yes;
}

} // namespace

bool MessageBox::ask(QWidget *owner, const QString &text, const QString &caption)
{
    const Shown box{text, captionOr(caption), true};
    seam().shown.append(box);
    bool answer = false;
    if (answeredBySeam(box, &answer))
        return answer;
    return showBox(owner, box);
}

void MessageBox::notice(QWidget *owner, const QString &text, const QString &caption)
{
    const Shown box{text, captionOr(caption), false};
    seam().shown.append(box);
    bool answer = false;
    if (answeredBySeam(box, &answer))
        return;
    showBox(owner, box);
}

void MessageBox::setNextAnswer(bool yes)
{
    seam().nextAnswer = yes;
}

const QList<MessageBox::Shown> &MessageBox::shown()
{
    return seam().shown;
}

void MessageBox::clearShown()
{
    seam().shown.clear();
}

void MessageBox::setAnswerHook(std::function<bool(const Shown &)> hook)
{
    seam().hook = std::move(hook);
}

namespace {

// "*.WAV" as "*.[wW][aA][vV]": the file dialog's patterns follow the file system's
// case rule, and on Linux that tells "SOM.WAV" from "som.wav".
QString caselessPattern(const QString &pattern)
{
    QString out;
    for (const QChar c : pattern) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        if (lower != upper)
            out += QLatin1Char('[') + lower + upper + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

} // namespace

QString FileDialog::getOpenFileName(QWidget *owner, const QString &title, const QString &folder,
                                    const QString &filter, const QString &defaultSuffix)
{
    Seam &s = seam();
    s.lastRequest = QStringList{title, folder, filter};
    if (s.nextPath) {
        const QString path = *s.nextPath;
        s.nextPath.reset();
        return path;
    }

    QString shownName = filter;
    QString patterns = QStringLiteral("*");
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        shownName = filter.left(bar);
        patterns = filter.mid(bar + 1);
    }
    QStringList caseless;
    for (const QString &p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        caseless << caselessPattern(p.trimmed());

    // Sizes, dates and kinds of file read in Portuguese, as the dialog's own texts do.
    struct LocaleGuard {
        QLocale before;
        LocaleGuard() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
        ~LocaleGuard() { QLocale::setDefault(before); }
    } portugues;
    const OwnerHold hold(owner);
    QFileDialog dialog(owner, title, folder);
    dialog.setObjectName(QStringLiteral("fileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The shown name only: the bracketed patterns would read badly.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(shownName + QStringLiteral(" (") + caseless.join(QLatin1Char(' ')) +
                         QLatin1Char(')'));
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix);
    // Details, with every column as wide as what it shows and the names taking the rest.
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(620, 380);
    if (auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

void FileDialog::setNextAnswer(const QString &path)
{
    seam().nextPath = path;
}

QStringList FileDialog::lastRequest()
{
    return seam().lastRequest;
}

} // namespace avisora
