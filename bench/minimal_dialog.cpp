// The toolkit's floor for orvanta-bench-processes: the smallest Qt Widgets dialog worth the
// name, a line of text and an OK button, run modally like the console. It reports its first
// paint and closes SPAN_MS later.
//
// Usage: orvanta-bench-minimal-dialog SPAN_MS

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "bench/first_paint_probe.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvanta-bench-minimal-dialog SPAN_MS\n");
        return 2;
    }
    const int spanMs = std::atoi(argv[1]);

    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Minimal dialog"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("The toolkit's floor"), &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);

    orvanta::bench::ReportFirstPaint(
        dialog, [&] { QTimer::singleShot(spanMs, &dialog, [&] { dialog.accept(); }); });
    dialog.exec();
    return 0;
}
