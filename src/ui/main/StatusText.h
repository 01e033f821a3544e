#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace kumoroku {

class PaintPacer;

// The status bar's one line of text. A search rewrites it after every row
// and the window paints it at every event point, thousands of times, so:
// - a new text only schedules a repaint of this widget: unlike a label it
//   never asks the status bar to lay itself out again;
// - it paints its whole area itself, so nothing behind it is repainted;
// - the text is drawn from pieces rendered once and kept: each digit, and
//   each run of other characters. The texts differ only in their numbers.
class StatusText final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusText)

public:
    explicit StatusText(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    // Screen readers read the text as the line's name, always the current
    // one; they are told of a new text at most every kAnnounceMs, the last
    // one always: a search changes it thousands of times a second, and
    // each change sent over the accessibility bus at once slowed a search
    // with a screen reader listening to less than half its speed.
    void setText(const QString& text);
    static constexpr int kAnnounceMs = 250;
    // While a pacer is set, a new text is painted with the pacer's next
    // frame; setting another (or none) lets a held repaint through.
    void setPacer(PaintPacer* pacer);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A piece as drawn from a position a fraction of a pixel right of a pixel
    // edge, so that glyphs land where a drawing of the whole text puts them.
    // It is shaped after the run of other characters before it: a digit takes
    // its font from the script of what precedes it.
    struct Piece
    {
        QPixmap pixmap;
        qreal advance = 0.0;
    };
    const Piece& piece(QStringView text, QStringView context, int offset);

    void announce();

    QString m_text;
    QElapsedTimer m_announced; // since the last change was told
    QTimer m_announceLater; // a change not told yet
    QSize m_hint;
    bool m_repaintPending = false;
    PaintPacer* m_pacer = nullptr;
    QHash<QString, Piece> m_pieces; // by offset, in 64ths of a pixel, context and text
    // What the kept pieces were rendered for.
    int m_piecesHeight = -1;
    qreal m_piecesRatio = 0.0;
    QColor m_piecesInk;
    QColor m_piecesGround;
};

} // namespace kumoroku
