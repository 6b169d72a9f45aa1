#pragma once

#include <QLabel>
#include <QStringList>

namespace orvanta::ui {

// A label showing the newest of a list of texts, each wrapped at words over as many lines as it
// needs, as many of them as its room of lines holds (the newest always): a long message or alarm
// is read whole rather than cut at the label's edge. The hover text holds every one. The texts are
// fitted again whenever the label's width changes.
class NewestLines : public QLabel {
public:
    NewestLines(const QFont& font, const QString& accessibleName, int roomInLines);

    // `newestFirst`: the texts, the newest first. `order` says how the shown ones are listed.
    enum class Order { NewestFirst, OldestFirst };
    void showTexts(const QStringList& newestFirst, Order order);

    // The texts in `font`, the label as high as its room of lines in it.
    void setLineFont(const QFont& font);
    // That height, its margins included.
    static int heightFor(const QFont& font, int roomInLines);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kMargin = 4;

    void fit();
    int linesOf(const QString& text) const;
    int countFitting(int room) const;

    int room_;
    QStringList newestFirst_;
    Order order_ = Order::NewestFirst;
};

}  // namespace orvanta::ui
