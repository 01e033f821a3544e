#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace kumoroku {

class clsProgressBar;

class PaintPacer;

// A picture area with a user scale, text output and box fills under two raster
// operations: the drawing surface that clsProgressBar paints into.
//
// Coordinates are in scale units from the top-left corner of the inner area
// (inside the border). Until a scale is set an axis counts twips, 15 a pixel.
// With the persistent image on, everything drawn goes to an off-screen image
// that repaints the area whenever it is uncovered.
class PictureBox final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureBox)

public:
    // Two-operand raster operations by their platform codes.
    static constexpr int kRopCopyPen = 13;
    static constexpr int kRopNotXorPen = 10;

    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    // The progress bar drawn into the area, if any: to the accessibility
    // bus the area is that bar.
    const clsProgressBar* progressBar() const { return m_progressBar; }
    void setProgressBar(const clsProgressBar* bar) { m_progressBar = bar; }

    // Fills the inner area with the area's own background colour and moves the
    // current position back to the origin.
    void clear();

    void setAutoRedraw(bool on);
    bool autoRedraw() const { return m_autoRedraw; }

    // Throws std::invalid_argument for 0 or a value that is not finite: no
    // pixel can be placed on such a scale.
    void setScaleWidth(double width);
    void setScaleHeight(double height);
    double scaleWidth() const;
    double scaleHeight() const;

    void setCurrentX(double x) { m_currentX = x; }
    void setCurrentY(double y) { m_currentY = y; }
    double currentX() const { return m_currentX; }
    double currentY() const { return m_currentY; }

    // Size of a text in the area's font, in scale units.
    double textWidth(const QString& text) const;
    double textHeight(const QString& text) const;

    void setForeColor(std::uint32_t color) { m_foreColor = color; } // 0x00BBGGRR
    std::uint32_t foreColor() const { return m_foreColor; }

    // Draws the glyphs only, in the text colour, with their top-left corner
    // at the current position. Raster operations do not apply to text.
    void print(const QString& text);

    // Throws std::invalid_argument for a code other than the two above.
    void setDrawMode(int rop2);
    int drawMode() const { return m_drawMode; }

    // Fills the box between two corners, given in either order, under the
    // current raster operation. The far edges are not filled.
    void fillBox(double x1, double y1, double x2, double y2, std::uint32_t color);

    // Puts the persistent image on the screen before returning; does nothing
    // when the screen shows it already. With a pacer, it goes on the screen
    // with the pacer's next frame instead.
    void refresh();

    // While a pacer is set, every repaint waits for the pacer's next frame;
    // setting another (or none) lets a held repaint through.
    void setPacer(PaintPacer* pacer);

    // Whether the screen shows the persistent image as it is now.
    bool showsImage() const { return m_autoRedraw && m_shownRevision == m_revision; }

    // Changes whenever the image or what it is drawn from may have changed:
    // a drawing, the scale, the size, the font, the colours. Never repeats,
    // not even across areas, so equal revisions mean the same picture.
    std::uint64_t revision() const { return m_revision; }

    // The off-screen image of the inner area (what the screen shows with the
    // persistent image on).
    const QImage& image() const { return m_image; }

    static QColor toQColor(std::uint32_t bgr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const clsProgressBar* m_progressBar = nullptr;

    void changed();
    void scheduleRepaint();
    QSize innerSize() const;
    void ensureImage();
    QColor backgroundColor() const;
    double toPixelX(double x) const;
    double toPixelY(double y) const;

    QImage m_image;
    bool m_autoRedraw = false;
    std::optional<double> m_scaleWidth;
    std::optional<double> m_scaleHeight;
    double m_currentX = 0.0;
    double m_currentY = 0.0;
    std::uint32_t m_foreColor = 0x000000;
    int m_drawMode = kRopCopyPen;
    std::uint64_t m_revision = 0;
    // The revision last painted onto the whole area; 0 while the screen may
    // show something else.
    std::uint64_t m_shownRevision = 0;
    PaintPacer* m_pacer = nullptr;
};

} // namespace kumoroku
