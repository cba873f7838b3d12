// A window's geometry table and Tab order. Each window lists its controls once, in a
// table of rows {control, left, top, width, height} within the control's parent (a
// control inside a group box is placed in the box), and its Tab order as one list.
#pragma once

#include <initializer_list>

class QWidget;

namespace avisora {

struct ControlPlace {
    QWidget *control;
    int left, top, width, height; // a width of 0 leaves the control at its own size
};

// Places every control of the table; one sized by itself (a label to its text) is
// moved only.
void applyPlaces(std::initializer_list<ControlPlace> places);
// Tab goes from each control to the next, first to last.
void chainTabOrder(std::initializer_list<QWidget *> order);

} // namespace avisora
