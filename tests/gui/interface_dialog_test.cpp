/*
 * Tests the interface settings dialog against an InstrumentLink and a separate GPIB address, both
 * fixture members passed by reference so that each test can read what the dialog wrote back. Each
 * test builds a dialog from the fixture values and drives its controls with simulated clicks and
 * keys. It then checks one of three things: how the controls first show those values and where the
 * template places them, what OK stores after reading the controls, or that Cancel and Esc leave
 * everything as it was. The last test runs the dialog modally through a driver that acts on it
 * while it is open.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "GuiTestSupport.h"
#include "shell/InterfaceDialog.h"
#include "shell/ResourceDialogs.h"

namespace kelvra {
namespace {

class InterfaceDialogTest : public ::testing::Test {
  protected:
    // Each value has a visible form to check: board 1 shows as "GPIB1", HS488 index 3 as "3" and
    // product id 0x1AB as the zero-padded "01AB".
    InterfaceDialogTest() {
        link.interfaceKind = KindGpib;
        link.gpibBoard = 1;
        link.hs488Index = 3;
        link.tcpPort = 5025;
        link.ipAddress = "192.168.1.20";
        link.usbVendorId = 0x2A8D;
        link.usbProductId = 0x1AB;
        link.usbSerial = "MY12345678";
    }

    QLineEdit* edit(InterfaceDialog& d, int id) { return d.itemAs<QLineEdit>(id); }
    QComboBox* list(InterfaceDialog& d, int id) { return d.itemAs<QComboBox>(id); }

    // keyClicks types at the cursor, so without the clear the new text would be added to the old
    // value instead of replacing it.
    void retype(InterfaceDialog& d, int id, const QString& text) {
        edit(d, id)->clear();
        QTest::keyClicks(edit(d, id), text);
    }

    void clickOk(InterfaceDialog& d) {
        QTest::mouseClick(d.itemAs<QPushButton>(kIdOk), Qt::LeftButton);
    }

    test::TestFrame frame;
    InstrumentLink link;
    // The GPIB address lives outside the link and is passed beside it; OK writes the chosen list
    // index back into it.
    std::int16_t gpibAddress = 6;
};

TEST_F(InterfaceDialogTest, OpensOnTheSettings) {
    InterfaceDialog d(&frame, link, gpibAddress);
    d.show();
    EXPECT_EQ(d.windowTitle(), "  Interface Protocol and Addresses");
    // List index and address coincide: address 6 shows as "06", and index 22 stores 22 in the OK
    // test.
    EXPECT_EQ(list(d, kIdGpibAddressList)->count(), 31);
    EXPECT_EQ(list(d, kIdGpibAddressList)->currentText(), "06");
    EXPECT_EQ(list(d, kIdGpibBoardList)->currentText(), "GPIB1");
    // Index 0 of this list reads "OFF" (checked in the OK test), so index 3 reads "3".
    EXPECT_EQ(list(d, kIdHs488List)->count(), 16);
    EXPECT_EQ(list(d, kIdHs488List)->currentText(), "3");
    EXPECT_TRUE(d.itemAs<QRadioButton>(kIdRadioGpib)->isChecked());
    EXPECT_FALSE(d.itemAs<QRadioButton>(kIdRadioTcpip)->isChecked());
    EXPECT_EQ(edit(d, kIdTcpPortEdit)->text(), "5025");
    EXPECT_EQ(edit(d, kIdIpAddressEdit)->text(), "192.168.1.20");
    EXPECT_EQ(edit(d, kIdUsbVendorEdit)->text(), "2A8D");
    EXPECT_EQ(edit(d, kIdUsbProductEdit)->text(), "01AB");
    EXPECT_EQ(edit(d, kIdUsbSerialEdit)->text(), "MY12345678");
    // Every control where its template puts it.
    const DialogTemplate t = interfaceDialogTemplate();
    // Items with no id and combo boxes are left out of the comparison; the only combo box position
    // checked is the board list's top-left corner, below.
    for (const DialogItem& item : t.items) {
        if (item.id == kNoItemId || item.itemClass == ItemClass::ComboBox) {
            continue;
        }
        // mapRect turns template units into pixels, so this holds whatever the font metrics are.
        EXPECT_EQ(d.item(item.id)->geometry(), d.mapRect(item.rect)) << "item " << item.id;
    }
    EXPECT_EQ(list(d, kIdGpibBoardList)->pos(), d.mapRect(DialogRect{52, 85, 42, 75}).topLeft());
    EXPECT_EQ(d.size(), d.mapRect(t.rect).size());
}

TEST_F(InterfaceDialogTest, OkStoresWhatItReads) {
    InterfaceDialog d(&frame, link, gpibAddress);
    d.show();
    QTest::mouseClick(d.itemAs<QRadioButton>(kIdRadioTcpip), Qt::LeftButton);
    list(d, kIdGpibAddressList)->setCurrentIndex(22);
    list(d, kIdGpibBoardList)->setCurrentIndex(0);
    list(d, kIdHs488List)->setCurrentIndex(0);
    retype(d, kIdIpAddressEdit, "  10.0.0.5.99");
    // The port is read up to the first non-digit: "5025abc" stores 5025.
    retype(d, kIdTcpPortEdit, "5025abc");
    // A "0x" prefix and lower-case hex digits are accepted: "0x1ab" stores 0x1AB.
    retype(d, kIdUsbVendorEdit, "0x1ab");
    retype(d, kIdUsbProductEdit, "XYZ");
    // 20 characters are typed; only the first 16 are stored.
    retype(d, kIdUsbSerialEdit, "ABCDEFGHIJKLMNOPQRST");
    clickOk(d);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(link.interfaceKind, KindTcpip);
    EXPECT_EQ(gpibAddress, 22);
    EXPECT_EQ(link.gpibBoard, 0);
    EXPECT_EQ(link.hs488Index, 0);
    EXPECT_EQ(link.ipAddress, "10.0.0.5");
    EXPECT_EQ(link.tcpPort, 5025);
    EXPECT_EQ(link.usbVendorId, 0x1ABu);
    EXPECT_EQ(link.usbProductId, 0x1ABu);  // letters beyond F leave it as it was
    EXPECT_EQ(link.usbSerial, "ABCDEFGHIJKLMNOP");

    // Shown the next time in the dialog's own forms.
    InterfaceDialog again(&frame, link, gpibAddress);
    // Stored ids come back as four upper-case hex digits, so 0x1AB shows as "01AB".
    EXPECT_EQ(edit(again, kIdUsbVendorEdit)->text(), "01AB");
    EXPECT_TRUE(again.itemAs<QRadioButton>(kIdRadioTcpip)->isChecked());
    EXPECT_EQ(list(again, kIdHs488List)->currentText(), "OFF");
}

TEST_F(InterfaceDialogTest, IpAddressNormalisation) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"   172.16.0.1", "172.16.0.1"},
        {"1.2.3.4.5", "1.2.3.4"},
        {"", "0.0.0.0"},
        {"10.1", "10.1.0.0"},
        {"999.1.1.1", "999.1.1.1"},
        {"localhost", "0.0.0.0"},
    };
    for (const Case& c : cases) {
        // Each case gets a new dialog but shares the link; every case stores a full address, so
        // the previous case's result does not affect this one.
        InterfaceDialog d(&frame, link, gpibAddress);
        d.show();
        retype(d, kIdIpAddressEdit, c.typed);
        clickOk(d);
        EXPECT_EQ(link.ipAddress, c.stored) << "'" << c.typed << "'";
    }
}

TEST_F(InterfaceDialogTest, CancelChangesNothing) {
    // Both ways out are checked, and every control is changed first, so any write-back would show
    // up in the link.
    for (const bool viaEsc : {false, true}) {
        InterfaceDialog d(&frame, link, gpibAddress);
        d.show();
        QTest::mouseClick(d.itemAs<QRadioButton>(kIdRadioUsb), Qt::LeftButton);
        list(d, kIdGpibAddressList)->setCurrentIndex(1);
        list(d, kIdGpibBoardList)->setCurrentIndex(3);
        list(d, kIdHs488List)->setCurrentIndex(9);
        for (const int id : {kIdIpAddressEdit, kIdTcpPortEdit, kIdUsbVendorEdit, kIdUsbProductEdit,
                             kIdUsbSerialEdit}) {
            // "77" is a value every one of these fields reads, so if it were written back the
            // stored value would differ from the fixture's.
            retype(d, id, "77");
        }
        if (viaEsc) {
            QTest::keyClick(&d, Qt::Key_Escape);
        } else {
            QTest::mouseClick(d.itemAs<QPushButton>(kIdCancel), Qt::LeftButton);
        }
        EXPECT_FALSE(d.isVisible());
        // Everything as the fixture set it.
        EXPECT_EQ(link.interfaceKind, KindGpib);
        EXPECT_EQ(gpibAddress, 6);
        EXPECT_EQ(link.gpibBoard, 1);
        EXPECT_EQ(link.hs488Index, 3);
        EXPECT_EQ(link.tcpPort, 5025);
        EXPECT_EQ(link.ipAddress, "192.168.1.20");
        EXPECT_EQ(link.usbVendorId, 0x2A8Du);
        EXPECT_EQ(link.usbProductId, 0x1ABu);
        EXPECT_EQ(link.usbSerial, "MY12345678");
    }
}

// Each value has no entry in its list: address 40, board 7, index -2, and no radio button for
// KindNone.
TEST_F(InterfaceDialogTest, ValuesOutsideTheListsAreKept) {
    gpibAddress = 40;
    link.gpibBoard = 7;
    link.hs488Index = -2;
    link.interfaceKind = KindNone;
    InterfaceDialog d(&frame, link, gpibAddress);
    d.show();
    EXPECT_EQ(list(d, kIdGpibAddressList)->currentIndex(), -1);
    EXPECT_EQ(list(d, kIdGpibBoardList)->currentIndex(), -1);
    EXPECT_EQ(list(d, kIdHs488List)->currentIndex(), -1);
    for (const int id : {kIdRadioGpib, kIdRadioTcpip, kIdRadioUsb, kIdRadioVxi11}) {
        EXPECT_FALSE(d.itemAs<QRadioButton>(id)->isChecked());
    }
    // OK with no selection and no checked radio button keeps the stored values; it does not write
    // -1 or a default kind.
    clickOk(d);
    EXPECT_EQ(gpibAddress, 40);
    EXPECT_EQ(link.gpibBoard, 7);
    EXPECT_EQ(link.hs488Index, -2);
    EXPECT_EQ(link.interfaceKind, KindNone);
}

TEST_F(InterfaceDialogTest, RunsModallyAndEndsWithZero) {
    // The driver's callback acts on the dialog while runInterfaceDialog keeps it open modally.
    test::ModalDriver driver([](QDialog& d) {
        auto& dialog = static_cast<InterfaceDialog&>(d);
        QTest::mouseClick(dialog.itemAs<QRadioButton>(kIdRadioVxi11), Qt::LeftButton);
        QTest::keyClick(&dialog, Qt::Key_Return);  // OK is the default button
    });
    EXPECT_EQ(runInterfaceDialog(&frame, link, gpibAddress), 0);
    // leftOpen false means the Return press closed the dialog, rather than the driver having to
    // close it.
    EXPECT_FALSE(driver.leftOpen());
    EXPECT_EQ(link.interfaceKind, KindVxi11);
}

}  // namespace
}  // namespace kelvra
