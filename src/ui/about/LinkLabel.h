#pragma once

#include <QLabel>

namespace kumoroku {

// A label drawn as a link (blue, underlined, pointing hand) that reports a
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
