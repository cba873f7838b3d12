// Placing a window's controls from its geometry table and chaining its Tab order.
#include "platform/geometry.h"

#include <QWidget>

namespace avisora {

void applyPlaces(std::initializer_list<ControlPlace> places)
{
    for (const ControlPlace &p : places) {
        if (p.width == 0) {
            p.control->adjustSize();
            p.control->move(p.left, p.top);
        } else {
            p.control->setGeometry(p.left, p.top, p.width, p.height);
        }
    }
}

void chainTabOrder(std::initializer_list<QWidget *> order)
{
    QWidget *previous = nullptr;
    for (QWidget *w : order) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace avisora
