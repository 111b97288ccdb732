// CanvasPanel and TablePanel: the two sides of the main window's splitter. Each
// holds a grey placeholder until its real widget (the page view, the result table)
// is created after the first show, so that start-up paints quickly.
// GUI thread only. Nothing here throws.
#pragma once

#include <QPointer>
#include <QWidget>

class QGridLayout;
class QVBoxLayout;

namespace kestrona {

class PdfCanvas;
class ResultTable;

// Left side: one grid cell holding the placeholder, later the PdfCanvas, with the
// welcome overlay (when installed) on top in the same cell.
class CanvasPanel : public QWidget {
    Q_OBJECT
  public:
    explicit CanvasPanel(QWidget* parent = nullptr);

    PdfCanvas* canvas() const { return canvas_; }
    // Creates the canvas on the first call, in place of the placeholder.
    PdfCanvas* ensure_canvas();

    // The welcome overlay: placed in the same cell, above the canvas. Its
    // open_pdf_requested signal must be forwarded to this panel's signal by the
    // caller (the overlay's type is not known here). Replaces an earlier overlay.
    void install_welcome_overlay(QWidget* overlay);
    QWidget* welcome_overlay() const { return overlay_; }
    // Shows or hides the overlay (nothing without one) and keeps it on top.
    void set_welcome_visible(bool visible);

  signals:
    void open_pdf_requested();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void raise_overlay();

    QGridLayout* layout_ = nullptr;
    QWidget* placeholder_ = nullptr;
    PdfCanvas* canvas_ = nullptr;
    QPointer<QWidget> overlay_;
};

// Right side: a vertical layout holding the placeholder, later the table widget.
class TablePanel : public QWidget {
    Q_OBJECT
  public:
    explicit TablePanel(QWidget* parent = nullptr);

    QWidget* table() const { return table_; }
    // Creates the ResultTable on the first call, in place of the placeholder.
    ResultTable* ensure_table();
    // Puts `table` in place of the placeholder (which is removed, hidden and
    // deleted). The panel takes ownership. Only the first call has an effect.
    QWidget* install_table(QWidget* table);
    // Adds a widget under the table (or its placeholder); the panel takes ownership.
    void add_below(QWidget* widget);

  private:
    QVBoxLayout* layout_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* table_ = nullptr;
};

} // namespace kestrona
