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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    int linesOf(const QString& text) const;
    int countFitting(int room) const;

    int room_;
    QStringList newestFirst_;
    Order order_ = Order::NewestFirst;
};

}  // namespace orvanta::ui
