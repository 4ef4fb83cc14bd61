#pragma once

#include <cstdint>

#include "link/InstrumentLink.h"
#include "shell/DialogBuilder.h"
#include "shell/InterfaceForm.h"

namespace kelvra {

// "SETADDRESS": the interface protocol and its addresses. It opens on the current settings;
// OK stores what it reads (InterfaceForm says how), Cancel changes nothing. Nothing is connected
// or tested here: the next instrument operation uses the settings as they then stand.
class InterfaceDialog : public TemplateDialog {
    Q_OBJECT
  public:
    InterfaceDialog(QWidget* owner, InstrumentLink& link, std::int16_t& gpibAddress);

    // What the controls hold now.
    InterfaceForm form() const;

  private:
    void fill(const InterfaceForm& form);

    InstrumentLink& link_;
    std::int16_t& gpibAddress_;
};

// Runs the dialog modally over `owner`. It always ends with 0, for OK and for Cancel alike.
int runInterfaceDialog(QWidget* owner, InstrumentLink& link, std::int16_t& gpibAddress);

}  // namespace kelvra
