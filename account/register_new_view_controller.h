#pragma once

// An empty registration screen kept for a later form; it shows nothing of its own.

#include "platform/view_controller.h"

namespace kestrune {

class RegisterNewViewController : public ViewController {
    Q_OBJECT
public:
    using ViewController::ViewController;
};

} // namespace kestrune
