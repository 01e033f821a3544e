#pragma once

#include <QString>
#include <QWidget>

namespace kumoroku {

// The status bar's one line of text. A search rewrites it after every row,
// so a new text only schedules a repaint of this widget: unlike a label it
// never asks the status bar to lay itself out again, and it paints its whole
// area itself, so nothing behind it is repainted.
class StatusText final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusText)

public:
    explicit StatusText(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    // Screen readers get the new text as the widget's accessible name.
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    QSize m_hint;
};

} // namespace kumoroku
