// Gradient button: the one push-button look of every window.
//
// Flat face in BeginColor 12386303 (RGB 255, 255, 188), black caption in an
// 11-pixel sans font, silver caption when disabled; "&" marks the Alt mnemonic; it is
// a Tab stop; it has no default or cancel role (Enter and Escape do not press it).
#pragma once

#include <QColor>
#include <QPushButton>

namespace avisora {

class GradBtn : public QPushButton {
    Q_OBJECT
public:
    explicit GradBtn(const QString &caption = {}, QWidget *parent = nullptr);

    static QColor beginColor() { return QColor(255, 255, 188); } // 12386303 as BGR
    static QColor disabledColor() { return QColor(192, 192, 192); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace avisora
