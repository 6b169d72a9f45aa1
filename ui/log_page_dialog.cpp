#include "ui/log_page_dialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QListView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "protocol/protocol.h"
#include "ui/console_text.h"
#include "ui/dialog_controls.h"

namespace orvanta::ui {

namespace {

constexpr int kPageWidth = 483;
constexpr int kPageHeight = 252;
constexpr int kFilterId = 1301;
constexpr int kCopyId = 1302;
constexpr int kSaveAsId = 1303;
constexpr int kLinesId = 1304;
constexpr int kTakesOnlyId = 1305;
// The lines fill the page below the row of controls, this far from its edges.
constexpr int kLinesTop = 24;
constexpr int kMargin = 7;

// Ends every line with a newline, the last one too; the clipboard gets it that way, while
// showLines takes the final one off.
QString ShownText(const std::vector<std::string>& lines) {
    QString text;
    for (const std::string& line : lines) {
        text += FromConsoleText(line);
        text += QLatin1Char('\n');
    }
    return text;
}

// The file dialog blocks nothing: the console and its stop controls go on while it is open.
void AskForSavePath(QWidget* parent, std::function<void(const QString& path)> chosen) {
    auto* dialog = new QFileDialog(parent, QStringLiteral("Save the log as"), QString(),
                                   QStringLiteral("Text files (*.txt *.log);;All files (*)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->selectFile(QStringLiteral("orvanta-log.txt"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The callback is moved into the connection because the dialog outlives this call. With
    // `parent` as context, the connection goes when the page is destroyed.
    QObject::connect(dialog, &QFileDialog::fileSelected, parent,
                     [chosen = std::move(chosen)](const QString& path) { chosen(path); });
    ShowBesideConsole(dialog);
}

// Every row as wide as the widest line shown, at the height the style gives a line.
class LineRows : public QStyledItemDelegate {
public:
    LineRows(const int& widestLine, QObject* parent)
        : QStyledItemDelegate(parent), widestLine_(widestLine) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::max(size.width(), widestLine_));
        return size;
    }

private:
    const int& widestLine_;
};

}  // namespace

CLogPageDlg::CLogPageDlg(LogPage& page, FileCalls& files, QWidget* parent)
    : QWidget(parent), page_(page), files_(files), askSavePath_(AskForSavePath) {
    SetLayoutMinimumSize(this, QSize(kPageWidth, kPageHeight));
    DialogBuilder builder(this, LayoutUnits(*this));

    builder.label(0, QStringLiteral("Show"), Du(kMargin, 8, 20, 8));
    filter_ =
        builder.place(new QComboBox, kFilterId, Du(30, 5, 70, 14), QStringLiteral("Unit filter"));
    filter_->addItem(QStringLiteral("All units"));
    for (int unit = 1; unit <= protocol::kUnitCount; ++unit) {
        filter_->addItem(QStringLiteral("Unit %1").arg(unit));
    }
    QCheckBox* takesOnly = builder.checkBox(kTakesOnlyId, QStringLiteral("Takes only"),
                                            Du(106, 6, 50, 12), QStringLiteral("Takes only"));
    QPushButton* copy =
        builder.button(kCopyId, QStringLiteral("Copy"), Du(160, 5, 50, 14), QStringLiteral("Copy"));
    QPushButton* saveAs = builder.button(kSaveAsId, QStringLiteral("Save as..."),
                                         Du(215, 5, 50, 14), QStringLiteral("Save as..."));

    lines_ = builder.place(new QListView, kLinesId, Du(kMargin, kLinesTop, 469, 223),
                           QStringLiteral("Log lines"));
    lines_->setModel(&shownLines_);
    lines_->setItemDelegate(new LineRows(widestLine_, lines_));
    lines_->setUniformItemSizes(true);
    lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines_->setTextElideMode(Qt::ElideNone);
    // The scroll bar counts rows, the first one shown being its value.
    lines_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    lines_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Tab goes on to the next control; the arrow keys and Page Up/Down move through the lines,
    // and Ctrl+C copies the current one.
    lines_->setTabKeyNavigation(false);

    // The operator's scrolling decides whether the lines follow the end; while the page is
    // hidden nobody scrolls, and the end is found again once it shows.
    QScrollBar* bar = lines_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (lines_->isVisible()) {
            following_ = value == bar->maximum();
        }
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (following_) {
            scrollToEnd();
        }
    });
    connect(filter_, &QComboBox::currentIndexChanged, this, [this](int index) {
        page_.SetUnitFilter(index == 0 ? std::nullopt : std::optional(index - 1));
    });
    connect(takesOnly, &QCheckBox::toggled, this,
            [this](bool checked) { page_.SetTakesOnly(checked); });
    connect(copy, &QPushButton::clicked, this, &CLogPageDlg::copyShownLines);
    connect(saveAs, &QPushButton::clicked, this, &CLogPageDlg::saveShownLines);
    page_.InitialiseWindow(*this);
}

void CLogPageDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const DialogUnits units = LayoutUnits(*this);
    const int left = units.xToPixels(kMargin);
    const int top = units.yToPixels(kLinesTop);
    lines_->setGeometry(left, top, width() - 2 * left, height() - top - units.yToPixels(5));
}

void CLogPageDlg::copyShownLines() {
    QGuiApplication::clipboard()->setText(ShownText(page_.ShownLines()));
}

void CLogPageDlg::saveShownLines() {
    askSavePath_(this, [this](const QString& path) {
        page_.SaveAs(QFile::encodeName(path).toStdString(), files_);
    });
}

void CLogPageDlg::scrollToEnd() {
    lines_->verticalScrollBar()->setValue(lines_->verticalScrollBar()->maximum());
}

void CLogPageDlg::widenFor(std::string_view line) {
    const int textMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lines_) + 1;
    const int width =
        lines_->fontMetrics().horizontalAdvance(FromConsoleText(line)) + 2 * textMargin;
    if (width > widestLine_) {
        widestLine_ = width;
        lines_->doItemsLayout();
    }
}

void CLogPageDlg::showLines(const std::vector<std::string>& lines) {
    widestLine_ = 0;
    for (const std::string& line : lines) {
        widenFor(line);
    }
    shownLines_.showLines(lines);
    following_ = true;
    scrollToEnd();
}

void CLogPageDlg::appendLine(std::string_view line) {
    widenFor(line);
    shownLines_.appendLine(line);
}

void CLogPageDlg::replaceLine(std::size_t fromEnd, std::string_view line) {
    widenFor(line);
    shownLines_.replaceLine(fromEnd, line);
}

// The rows below move up by one; a view scrolled up keeps showing the same rows.
void CLogPageDlg::removeFirstLine() {
    QScrollBar* bar = lines_->verticalScrollBar();
    const int firstShown = bar->value();
    shownLines_.removeFirstLine();
    if (!following_) {
        bar->setValue(std::max(0, firstShown - 1));
    }
}

}  // namespace orvanta::ui
