/*
 * Connects the interface dialog's controls to InterfaceForm. The constructor fills the controls
 * from fillInterfaceForm. On OK, form() reads them back and acceptInterfaceForm writes the values
 * into the link and the GPIB address. Cancel closes the dialog without writing.
 */
#include "shell/InterfaceDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "shell/ResourceDialogs.h"

namespace kelvra {

namespace {

// The order of this list is the order in which form() looks for a checked button. The radio ids
// are used directly as interface kind values.
constexpr int kRadioIds[] = {kIdRadioGpib, kIdRadioTcpip, kIdRadioUsb, kIdRadioVxi11};

QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace

InterfaceDialog::InterfaceDialog(QWidget* owner, InstrumentLink& link, std::int16_t& gpibAddress)
    : TemplateDialog(interfaceDialogTemplate(), owner), link_(link), gpibAddress_(gpibAddress) {
    fill(fillInterfaceForm(link_, gpibAddress_));
    // OK and Cancel both end the dialog with result 0; only OK writes the values. Other command
    // ids are ignored.
    connect(this, &TemplateDialog::command, this, [this](int id) {
        if (id == kIdOk) {
            acceptInterfaceForm(form(), link_, gpibAddress_);
            done(0);
        } else if (id == kIdCancel) {
            done(0);
        }
    });
    // The GPIB button gets the first focus if the template has it.
    if (QWidget* first = item(kIdRadioGpib)) {
        first->setFocus();
    }
}

void InterfaceDialog::fill(const InterfaceForm& form) {
    // An index of -1 from the form leaves the combo box with no current item.
    const auto fillList = [this](int id, const std::vector<std::string>& entries, int selected) {
        auto* list = itemAs<QComboBox>(id);
        for (const std::string& entry : entries) {
            list->addItem(toQString(entry));
        }
        list->setCurrentIndex(selected);
    };
    fillList(kIdGpibAddressList, gpibAddressEntries(), form.gpibAddressIndex);
    fillList(kIdGpibBoardList, gpibBoardEntries(), form.gpibBoardIndex);
    fillList(kIdHs488List, hs488Entries(), form.hs488Index);
    for (const int id : kRadioIds) {
        // Only the button whose id equals checkedKind is checked; a kind of 0 leaves every button
        // unchecked.
        auto* radio = itemAs<QRadioButton>(id);
        radio->setChecked(id == form.checkedKind);
    }
    itemAs<QLineEdit>(kIdTcpPortEdit)->setText(toQString(form.portText));
    itemAs<QLineEdit>(kIdIpAddressEdit)->setText(toQString(form.ipText));
    itemAs<QLineEdit>(kIdUsbVendorEdit)->setText(toQString(form.vendorText));
    itemAs<QLineEdit>(kIdUsbProductEdit)->setText(toQString(form.productText));
    itemAs<QLineEdit>(kIdUsbSerialEdit)->setText(toQString(form.serialText));
}

InterfaceForm InterfaceDialog::form() const {
    InterfaceForm form;
    // The first checked button in the order GPIB, TCP/IP, USB, VXI-11.
    for (const int id : kRadioIds) {
        if (itemAs<QRadioButton>(id)->isChecked()) {
            form.checkedKind = static_cast<InterfaceKind>(id);
            break;
        }
    }
    form.gpibAddressIndex = itemAs<QComboBox>(kIdGpibAddressList)->currentIndex();
    form.gpibBoardIndex = itemAs<QComboBox>(kIdGpibBoardList)->currentIndex();
    form.hs488Index = itemAs<QComboBox>(kIdHs488List)->currentIndex();
    form.ipText = toUtf8(itemAs<QLineEdit>(kIdIpAddressEdit)->text());
    form.portText = toUtf8(itemAs<QLineEdit>(kIdTcpPortEdit)->text());
    form.vendorText = toUtf8(itemAs<QLineEdit>(kIdUsbVendorEdit)->text());
    form.productText = toUtf8(itemAs<QLineEdit>(kIdUsbProductEdit)->text());
    form.serialText = toUtf8(itemAs<QLineEdit>(kIdUsbSerialEdit)->text());
    return form;
}

// exec() blocks until the dialog ends, and the dialog's result is not passed on.
int runInterfaceDialog(QWidget* owner, InstrumentLink& link, std::int16_t& gpibAddress) {
    InterfaceDialog dialog(owner, link, gpibAddress);
    dialog.exec();
    return 0;
}

}  // namespace kelvra
