/*
 * Drives PrinterService's receipt and cash drawer calls end to end and checks both the returned
 * PrintOutcome and the bytes that come out. Tests write printer slots into the preferences, print
 * a generated PDF, then read back what a local EscPosSink or a fake lp command received. Scripted
 * sink replies must be set before printing, since they decide the outcome.
 */
#include "escpos_sink.h"
#include "fake_lp.h"
#include "platform/printing/receipt_raster.h"
#include "printing_fixture.h"
#include "support/await_task.h"
#include "support/wait_until.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qw {
namespace {

using testing::EscPosSink;

class PrintReceiptTest : public testing::PrintingFixture {
public:
    // Writes the encoded slot straight to the preferences rather than through savePrinter, so a
    // test controls exactly what the service finds there. The address doubles as the display name.
    void store(PrinterRole role, PrinterTransport transport, const QString& address) {
        prefs->setValue(printer_keys::slotKey(role),
                        PrinterConfig::encode({transport, address, address, PrinterProfile::defaults(), std::nullopt}));
    }
    std::optional<PrintOutcome> print(bool openDrawer) {
        return test::await(PrinterService::instance().printReceipt(pdf, openDrawer));
    }
    // Refuses every connection for the test's length.
    const test::RefusingLoopbackPort gone;
    // Waits for at least n commands, since a print call can return before the sink has read
    // everything; gives up after 2000 ms.
    static bool waitForKinds(const EscPosSink& sink, int n) {
        return test::waitUntil([&] { return sink.kinds().size() >= n; }, 2000);
    }

    const QByteArray pdf = testing::makeReceiptPdf({QSizeF(80, 40)});
    EscPosSink receipt;
    EscPosSink drawer;
};

TEST_F(PrintReceiptTest, WhatThePrinterReceivesIsTheReceipt) {
    receipt.script({{QByteArray::fromHex("12")}, {QByteArray::fromHex("12")}});
    store(PrinterRole::fis, PrinterTransport::ag, receipt.address());
    const QByteArray receiptPdf = testing::makeReceiptPdf({QSizeF(80, 100)});
    EXPECT_EQ(test::await(PrinterService::instance().printReceipt(receiptPdf)), PrintOutcome::basildi);
    // The last kind must be a status query, which follows the image on the wire, so the raster is
    // complete before it is decoded. The size check keeps a lone query from ending the wait early.
    ASSERT_TRUE(
        test::waitUntil([&] { return receipt.kinds().size() >= 2 && receipt.kinds().last() == "status"; }, 2000));
    const QImage printed = receipt.printedImage();
    // The reference is rendered at 576 dots, the width in the default profile that store() saves.
    const auto raster = ReceiptRaster::render(receiptPdf, 576);
    ASSERT_TRUE(raster);
    EXPECT_EQ(printed.width(), 576);
    EXPECT_EQ(printed.height(), raster->rows);
    // Counts dots that disagree: a black pixel (value 0) must be a set dot in the raster, and any
    // other pixel an unset one.
    int differing = 0;
    for (int y = 0; y < printed.height(); ++y)
        for (int x = 0; x < printed.width(); ++x)
            differing += (printed.pixelColor(x, y).value() == 0) != raster->dot(x, y);
    EXPECT_EQ(differing, 0);
    // For a look beside the PDF: QW_PRINT_ARTIFACTS=<folder> keeps both.
    if (const QString out = qEnvironmentVariable("QW_PRINT_ARTIFACTS"); !out.isEmpty()) {
        printed.save(out + "/receipt-as-printed.png");
        QFile pdfFile(out + "/receipt.pdf");
        if (pdfFile.open(QIODevice::WriteOnly)) pdfFile.write(receiptPdf);
    }
}

// std::nullopt means nothing was sent: no slot, a slot on sistem, which cannot take raw bytes, or
// data that is no PDF. A configured printer that refuses the connection gives ulasilamadi instead.
TEST_F(PrintReceiptTest, NoUsableReceiptPrinterPrintsNothing) {
    EXPECT_EQ(print(false), std::nullopt);
    store(PrinterRole::fis, PrinterTransport::sistem, "Office");
    EXPECT_EQ(print(true), std::nullopt);
    EXPECT_EQ(test::await(PrinterService::instance().openCashDrawer()), std::nullopt);

    store(PrinterRole::fis, PrinterTransport::ag, receipt.address());
    EXPECT_EQ(test::await(PrinterService::instance().printReceipt("not a pdf")), std::nullopt);
    EXPECT_EQ(logged("[PrinterService] fiş raster edilemedi").size(), 1);
    EXPECT_EQ(receipt.connections(), 0);

    store(PrinterRole::fis, PrinterTransport::ag, QStringLiteral("127.0.0.1:%1").arg(gone.port()));
    EXPECT_EQ(print(false), PrintOutcome::ulasilamadi);
}

TEST_F(PrintReceiptTest, TheDrawerOpensWithTheReceipt) {
    receipt.script({{QByteArray::fromHex("12")}, {QByteArray::fromHex("12")}});
    store(PrinterRole::fis, PrinterTransport::ag, receipt.address());
    // A drawer on the system queue cannot take the pulse: the receipt printer gives it.
    store(PrinterRole::cekmece, PrinterTransport::sistem, "Office");
    EXPECT_FALSE(test::await(PrinterService::instance().hasSeparateDrawer()));
    EXPECT_EQ(print(true), PrintOutcome::basildi);
    ASSERT_TRUE(waitForKinds(receipt, 2));
    const QStringList wire = receipt.kinds();
    // The pulse goes out after the cut and before the closing status query.
    EXPECT_EQ(wire.mid(wire.size() - 5), (QStringList{"feed", "feed", "cut", "kick", "status"}));
    // The last two bytes are the default t1 and t2: 60 is 3c and 120 is 78.
    EXPECT_EQ(receipt.commands("kick"), QList<QByteArray>{QByteArray::fromHex("1b70003c78")});

    // And the drawer button goes to the receipt printer too.
    EXPECT_EQ(test::await(PrinterService::instance().openCashDrawer()), PrintOutcome::gonderildi);
    ASSERT_TRUE(test::waitUntil([&] { return receipt.commands("kick").size() == 2; }, 2000));
    EXPECT_EQ(receipt.connections(), 2);
}

TEST_F(PrintReceiptTest, ASeparateDrawerGetsThePulse) {
    receipt.script({{QByteArray::fromHex("12")}, {QByteArray::fromHex("1e")}});
    store(PrinterRole::fis, PrinterTransport::ag, receipt.address());
    store(PrinterRole::cekmece, PrinterTransport::ag, drawer.address());
    EXPECT_TRUE(test::await(PrinterService::instance().hasSeparateDrawer()));
    // The second scripted reply is 1e instead of 12, which turns basildi into kagitAzaldi. The
    // drawer is still opened.
    EXPECT_EQ(print(true), PrintOutcome::kagitAzaldi);
    ASSERT_TRUE(test::waitUntil([&] { return drawer.kinds().size() == 1; }, 2000));
    EXPECT_EQ(drawer.kinds(), QStringList{"kick"});
    EXPECT_TRUE(receipt.commands("kick").isEmpty());
    EXPECT_TRUE(logged("[PrinterService] ayrı çekmece").isEmpty());
}

// A failed drawer pulse is logged but does not replace the receipt's outcome, and the receipt
// printer does not give the pulse instead. For openCashDrawer the same failure is the result
// itself.
TEST_F(PrintReceiptTest, AnUnreachableDrawerLeavesTheReceiptOutcome) {
    receipt.script({{QByteArray::fromHex("12")}, {QByteArray::fromHex("12")}});
    store(PrinterRole::fis, PrinterTransport::ag, receipt.address());
    store(PrinterRole::cekmece, PrinterTransport::ag, QStringLiteral("127.0.0.1:%1").arg(gone.port()));
    EXPECT_EQ(print(true), PrintOutcome::basildi);
    EXPECT_EQ(logged("[PrinterService] ayrı çekmece açılamadı: "),
              QStringList{"[PrinterService] ayrı çekmece açılamadı: PrintOutcome.ulasilamadi"});
    ASSERT_TRUE(waitForKinds(receipt, 2));
    EXPECT_TRUE(receipt.commands("kick").isEmpty()) << "the pulse belongs to the drawer printer";
    EXPECT_EQ(test::await(PrinterService::instance().openCashDrawer()), PrintOutcome::ulasilamadi);
}

TEST_F(PrintReceiptTest, ReceiptPrinterOnTheSystemQueue) {
    store(PrinterRole::fis, PrinterTransport::usb, "TM-T20");
    {
        testing::FakeLp lp;
        EXPECT_EQ(print(true), PrintOutcome::gonderildi) << "no status comes back through lp";
        ASSERT_TRUE(lp.ran());
        const QByteArray job = lp.fileCopy();
        EXPECT_TRUE(job.startsWith(QByteArray::fromHex("1b40 1b6100 1d763000")));
        // Same tail as over the network, feed, feed, cut and kick, but with no status query after
        // it. The pulse travels in the same lp job as the receipt.
        EXPECT_TRUE(job.endsWith(QByteArray::fromHex("1b6402 1b6403 1d564100 1b70003c78")));
    }
    {
        // A nonzero exit of lp counts as ulasilamadi, and both its code and its message end up in
        // the log.
        testing::FakeLp lp(1, "lp: Unsupported document-format");
        EXPECT_EQ(print(false), PrintOutcome::ulasilamadi);
        EXPECT_EQ(logged("[PrinterJob] yazma hatası: "),
                  QStringList{"[PrinterJob] yazma hatası: lp başarısız (1): lp: Unsupported document-format"});
    }
}

}  // namespace
}  // namespace qw
