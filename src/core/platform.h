// The platform interfaces: everything the logic asks of the windowing
// system, as small abstract classes. The desktop program implements them
// with Qt (ui/), morlan-batch with the headless implementations of
// core/headless_platform.h.
//
// Geometry is in twips (1/1440 inch); a window's "outer" rectangle includes
// its frame and caption, its "inner" size is the client area.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morlan {

// Modal message box with an OK button only and the caption "Morlan".
// Show returns when the user has closed it.
class MessageBox {
 public:
  virtual ~MessageBox() = default;
  virtual void Show(const std::string& text) = 0;
};

// Processes pending user-interface events and returns when the queue is
// empty; handlers that run inside it run to completion first.
class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void ProcessPendingEvents() = 0;
};

struct WindowRect {
  int top = 0;
  int left = 0;
  int width = 0;
  int height = 0;
};

// A top-level window as the logic sees it.
class WindowOps {
 public:
  virtual ~WindowOps() = default;
  // Places the outer rectangle; visibility unchanged.
  virtual void SetOuterRect(const WindowRect& rect) = 0;
  // Moves the outer top-left corner; size and visibility unchanged.
  virtual void Move(int top, int left) = 0;
  virtual WindowRect OuterRect() const = 0;
  // Client area; 0 x 0 while the window is minimised.
  virtual int InnerWidth() const = 0;
  virtual int InnerHeight() const = 0;
  // Show returns at once (never modal). A hidden window keeps its state.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;
  virtual void Focus() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual std::string Caption() const = 0;
};

class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual void SetRange(double minimum, double maximum) = 0;
  virtual void SetValue(double value) = 0;
};

// A button or menu command that can be switched off; a disabled one
// raises no click.
class Switchable {
 public:
  virtual ~Switchable() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() const = 0;
};

// Plain text in both directions, taken and given back unchanged. Bitmaps go
// through the drawing surface, which owns the image.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void Clear() = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual std::string GetText() const = 0;
};

// Returns a full path, or nothing when the user cancelled.
class FileDialog {
 public:
  virtual ~FileDialog() = default;
  virtual std::optional<std::string> AskOpen(const std::string& filter) = 0;
  virtual std::optional<std::string> AskSave(const std::string& filter) = 0;
  // The folder the next dialog starts in; empty: the dialog's own choice.
  virtual void SetStartFolder(const std::string& folder) { (void)folder; }
};

// The answer to a question about unsaved changes.
enum class SaveAnswer { Save, Discard, Cancel };

// Modal question with the buttons Save, Discard and Cancel and the caption
// "Morlan"; closing it without a button is Cancel.
class SaveQuestion {
 public:
  virtual ~SaveQuestion() = default;
  virtual SaveAnswer Ask(const std::string& text) = 0;
};

// Opens the program's help at its contents. Returns false when there is no
// help to show; callers ignore failures.
class HelpEngine {
 public:
  virtual ~HelpEngine() = default;
  virtual bool ShowContents(const std::string& helpFile) = 0;
};

// Read-only system configuration store (the registry on the platform the
// program was first written for). Returns nothing when the key or value is
// absent, as on every system without such a store.
class ConfigStore {
 public:
  virtual ~ConfigStore() = default;
  virtual std::optional<std::string> GetKeyValue(const std::string& root, const std::string& key,
                                                 const std::string& valueName) = 0;
};

// Starts another program without waiting; false when it could not start.
class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool Start(const std::string& path) = 0;
};

// Colours are red + 256 * green + 65536 * blue.
using Colour = std::uint32_t;
constexpr Colour RgbColour(int r, int g, int b) {
  return static_cast<Colour>(r) + 256u * static_cast<Colour>(g) + 65536u * static_cast<Colour>(b);
}
constexpr int RedOf(Colour c) { return static_cast<int>(c & 0xFFu); }
constexpr int GreenOf(Colour c) { return static_cast<int>((c >> 8) & 0xFFu); }
constexpr int BlueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFFu); }

// A drawing surface with a persistent image, in twips, origin at the top
// left, y growing downward. Background white.
class DrawingSurface {
 public:
  virtual ~DrawingSurface() = default;
  // Clears to the background; the drawing position goes back to (0, 0).
  virtual void Clear() = 0;
  virtual double Width() const = 0;
  virtual double Height() const = 0;
  // The plot window's resize rule sets the surface's size; the persistent
  // image keeps what was drawn.
  virtual void Resize(double width, double height) = 0;
  virtual void Line(double x1, double y1, double x2, double y2, Colour colour) = 0;
  virtual void Point(double x, double y, Colour colour) = 0;
  // Outline in `colour`; interior by the current fill style and colour.
  virtual void Rectangle(double x1, double y1, double x2, double y2, Colour colour) = 0;
  virtual void FilledRectangle(double x1, double y1, double x2, double y2, Colour colour) = 0;
  // Fill style: 0 solid, 1 transparent, 2..7 hatch patterns.
  virtual void SetFillColour(Colour colour) = 0;
  virtual void SetFillStyle(int style) = 0;
  virtual void Circle(double x, double y, double radius, Colour outline) = 0;
  virtual void SetFontSize(double points) = 0;
  virtual void SetDrawingPosition(double x, double y) = 0;
  // Black text with its top-left corner at the drawing position.
  virtual void Print(const std::string& text) = 0;
  virtual double TwipsPerPixel() const = 0;
  virtual void SetPersistent(bool on) = 0;
  // Clears the clipboard and puts the persistent image on it as a bitmap.
  virtual void CopyImageToClipboard() = 0;

  // What the figure view needs beyond the plot window's primitives. The
  // defaults suit a surface that only records: text measured by an
  // estimate, one-pixel lines, rotated text printed upright.

  // Width and height in twips of `text` at a font size of `points` (the
  // height of one line, whatever the text).
  virtual double TextWidth(const std::string& text, double points) const;
  virtual double TextHeight(double points) const;
  // Black text turned a quarter counter-clockwise (read upward), the
  // drawing position at the top-left of the turned text's box.
  virtual void PrintRotated(const std::string& text) { Print(text); }
  // Width of lines, outlines and circles in twips; 0 is one pixel.
  virtual void SetLineWidth(double /*twips*/) {}
  // One connected line through the points, in one colour.
  virtual void Polyline(const std::vector<std::pair<double, double>>& points, Colour colour);
  // The polygon through the points filled in `colour`, without an outline;
  // a surface that only records draws its outline.
  virtual void FilledPolygon(const std::vector<std::pair<double, double>>& points, Colour colour);
  // Whether text is drawn with a white halo (readable across grid lines).
  virtual void SetTextHalo(bool /*on*/) {}
};

}  // namespace morlan
