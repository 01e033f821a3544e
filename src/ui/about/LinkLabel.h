#pragma once

#include <QCursor>
#include <QLabel>

namespace kumoroku {

// The pointer over a link: a 32 x 32 pointing hand in black and white, its
// hot spot at the tip of the index finger (13, 9).
QCursor linkCursor();

// A label drawn as a link (blue, underlined, the hand pointer) that reports a
// left click.
class LinkLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkLabel)

public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace kumoroku
