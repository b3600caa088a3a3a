// frmMorlanMain: the main window. It shows the worksheet of a Session: the
// edit box above the data sheet, the data sheet and the result table as
// grid views of the worksheet's grids, the parameter panel (model options,
// fitting region, initial parameters, the two fix boxes) and the five
// result-table buttons; its menus run the Session's commands.
//
// The window keeps none of the state: texts, enabled states, selected
// options, captions and the "Decay Curve Analysis" command's state are the
// worksheet panel's, and the window follows the panel's changes.
//
// Controls sit at their places in twips, converted with the screen's twips
// per pixel, inside an inner area of 8040 x 9090 twips below the menu bar;
// a larger window gives the extra width and height to the sheet and the
// result table.
#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "core/worksheet.h"
#include "ui/grid_model.h"
#include "ui/widget_window_ops.h"
#include "workflows/change_recorder.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QUndoStack;
class QStatusBar;

namespace morlan {

class DocumentKeeper;
class Session;

// A command of the session as a menu item, a button or a key runs it.
using SessionCommand = void (*)(Session&);

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Runs `command` on the session as a menu command runs: the status line,
  // the change record and commandFinished follow.
  void RunSessionCommand(const std::function<void()>& command) { Run(command); }
  // The result table's model (from Attach on), for its tooltips.
  GridModel* resultModel() const { return resultModel_.get(); }
  static constexpr int kInnerWidth = 8040;   // twips
  static constexpr int kInnerHeight = 9090;  // twips

  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // The data sheet takes the keyboard focus, its window made active (at
  // start-up and when an analyzer window closes).
  void FocusSheet();

  // The window as the logic places it.
  WindowOps& Window() { return ops_; }

  // Runs `command` as the window's own commands run: one step to undo,
  // the status line and commandFinished after it (for other windows'
  // commands that change the document).
  void RunCommand(const std::function<void()>& command) { Run(command); }

  // Shows `session`'s worksheet and runs its commands from now on. The
  // session must outlive the window's use of it (until Detach or the
  // window's end).
  void Attach(Session& session);
  void Detach();
  // From now on the File menu, dropped files and closing the window go
  // through `keeper` (it must outlive its use; null lets go of it).
  void SetKeeper(DocumentKeeper* keeper);
  // Shows the keeper's caption and recent documents again.
  void ShowDocumentState();
  void ShowRecentDocuments();
  QMenu* recentMenu() const { return recentMenu_; }
  QUndoStack* undoStack() const { return undo_; }

  // The controls, for the program's tests; the inner area holds them.
  QWidget* innerArea() const { return inner_; }
  QLineEdit* txtEdit() const { return txtEdit_; }
  GridView* sheet() const { return sheet_; }
  GridView* resultTable() const { return results_; }
  QLineEdit* field(PanelField f) const { return fields_[static_cast<std::size_t>(f)]; }
  QLabel* lblkq1() const { return lblkq1_; }
  QLabel* lblkq2() const { return lblkq2_; }
  QRadioButton* opnModel(int m) const;
  QRadioButton* opnFitRegion(int index) const;
  QCheckBox* Check1() const { return check1_; }
  QCheckBox* Check2() const { return check2_; }
  // A button or a menu item by its text without the access key's "&".
  QPushButton* button(const QString& caption) const;
  // The STOP of an estimate in the status bar; null before the first one.
  QPushButton* estimateStopButton() const { return estimateStop_; }
  // A menu item by its text ("Normalization", "Paste").
  QAction* menuItem(const QString& text) const;
  // File > "Export CSV...": the result table as CSV.
  QAction* exportResultsCsvAction() const { return exportResultsCsv_; }

 signals:
  // "Quit" or closing the window: the program ends.
  void quitRequested();
  // "About Morlan".
  void aboutRequested();
  // File > "Import Decays...".
  void decaysRequested();
  // New or Open put another document in place.
  void documentReplaced();
  // A menu command, button or key handled by the session has returned.
  void commandFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void RequestQuit();
  void FileNew();
  void FileOpen();
  void FileSave();
  void FileSaveAs();
  void EditUndo();
  void EditRedo();

 private:
  // Where a control sits and how it follows a larger window.
  enum class Grow { None, Width, Sheet, Results, BelowSheet, Bottom };
  struct Place {
    QWidget* widget;
    int left, top, width, height;  // twips; 0 width or height: the control's own
    Grow grow;
  };

  // Runs a command of the session; see the definition for a Quit meanwhile.
  void Run(SessionCommand command);
  void Run(const std::function<void()>& command);
  void BuildMenus();
  // The session's status line in the status bar, and the first number
  // not read as typed.
  void ShowStatusLine();
  // An estimate going on: the status bar says so with a busy bar and its
  // STOP button; EndEstimateProgress takes them away.
  void ShowEstimateProgress(int steps);
  void EndEstimateProgress();
  // "Global Analysis of Raw Decays" enabled while the session has raw decays.
  void ShowRawDecayCommands();
  // A field whose text is not read as typed shows in red, with the
  // reading as its tooltip.
  void ShowReadAs(PanelField field);
  void BuildControls(QWidget* inner);
  QWidget* BuildModelFrame(QWidget* inner);
  QWidget* BuildFitRegionFrame(QWidget* inner);
  void Put(QWidget* widget, int left, int top, int width, int height, Grow grow = Grow::None);
  void LayOut();
  void ShowPanel(Panel::Change change, PanelField field);
  void ShowAllOfPanel();
  void OnSheetClick();
  // F2 or a double-click: the edit box takes the focus, its caret after the
  // current cell's text (which it shows already).
  void EditCurrentCell();
  void OnSheetKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void OnSheetKeyPress(const QString& text);
  bool OnEditKey(QKeyEvent* event);
  // After a command or an edit: what it changed becomes one undo step;
  // consecutive edits of one field (`field` >= 0) make one step.
  void RecordChange(int field = -1);
  // Runs a File command of the keeper.
  void RunKeeper(const std::function<void(DocumentKeeper&)>& command);

  WidgetWindowOps ops_;
  Session* session_ = nullptr;
  DocumentKeeper* keeper_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QUndoStack* undo_ = nullptr;
  std::unique_ptr<ChangeRecorder> recorder_;
  bool quitting_ = false;
  int panelListener_ = 0;
  std::unique_ptr<GridModel> sheetModel_;
  std::unique_ptr<GridModel> resultModel_;

  QWidget* inner_ = nullptr;
  QLineEdit* txtEdit_ = nullptr;
  GridView* sheet_ = nullptr;
  GridView* results_ = nullptr;
  std::array<QLineEdit*, kPanelFieldCount> fields_{};
  QLabel* lblkq1_ = nullptr;
  QLabel* lblkq2_ = nullptr;
  QStatusBar* statusBar_ = nullptr;       // created with the first status line
  QProgressBar* estimateBusy_ = nullptr;  // created with the first estimate
  QPushButton* estimateStop_ = nullptr;
  QButtonGroup* models_ = nullptr;
  QButtonGroup* fitRegion_ = nullptr;
  QCheckBox* check1_ = nullptr;
  QCheckBox* check2_ = nullptr;
  QAction* mnuDecayCurveAnalysis_ = nullptr;
  QAction* mnuGlobalAnalysis_ = nullptr;
  QAction* exportResultsCsv_ = nullptr;
  std::vector<QPushButton*> buttons_;
  std::vector<Place> places_;
};

}  // namespace morlan
