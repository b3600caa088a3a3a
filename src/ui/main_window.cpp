#include "ui/main_window.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QUndoStack>
#include <algorithm>

#include "core/model_catalogue.h"
#include "core/version.h"
#include "workflows/document_keeper.h"
#include "workflows/editing.h"
#include "workflows/read_as.h"
#include "workflows/session.h"

namespace morlan {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A command of the session without arguments, as the menus and the buttons
// run it (what a Calc command returns is for its caller's tests and the
// batch front end; the desktop has shown its messages already).
template <auto command>
void Call(Session& session) {
  (session.*command)();
}

// One undo step: the worksheet before and after a change.
class ChangeCommand : public QUndoCommand {
 public:
  ChangeCommand(ChangeRecorder& recorder, ChangeRecorder::Change change, int mergeId)
      : recorder_(recorder), change_(std::move(change)), mergeId_(mergeId) {}
  int id() const override { return mergeId_; }
  bool mergeWith(const QUndoCommand* other) override {
    change_.after = static_cast<const ChangeCommand*>(other)->change_.after;
    return true;
  }
  void undo() override { recorder_.Restore(change_.before); }
  void redo() override {
    // Pushing runs redo: the change has been made already.
    if (!done_) {
      done_ = true;
      return;
    }
    recorder_.Restore(change_.after);
  }

 private:
  ChangeRecorder& recorder_;
  ChangeRecorder::Change change_;
  int mergeId_;
  bool done_ = false;
};

struct FieldPlace {
  PanelField field;
  const char* label;  // nullptr: lblkq1, whose caption the panel holds
  int labelLeft, fieldLeft, top;
};

// The initial-parameter fields and their labels (twips).
constexpr std::array<FieldPlace, 8> kFieldPlaces = {{
    {PanelField::kq1, nullptr, 3720, 4680, 4320},
    {PanelField::kq2, "kq2/M-1s-1", 3720, 4680, 4680},
    {PanelField::K, "K", 3720, 4680, 5040},
    {PanelField::F, "F", 3720, 4680, 5400},
    {PanelField::ConcProbe, "Probe /M", 6120, 6960, 4320},
    {PanelField::S, "s /nm", 6120, 6960, 4680},
    {PanelField::Iteration, "Iteration", 6120, 6960, 5040},
    {PanelField::Tolerance, "Tolerance", 6120, 6960, 5400},
}};
constexpr int kFieldWidth = 855;
constexpr int kFieldHeight = 270;
constexpr int kCheckHeight = 240;  // the two fix boxes lie 240 apart

struct GroupPlace {
  const char* caption;
  int first, last;
};
// The catalogue's groups, each a run of consecutive model numbers.
constexpr std::array<GroupPlace, 4> kModelGroups = [] {
  std::array<GroupPlace, 4> groups{};
  std::size_t g = 0;
  for (int m = 1; m <= kModelCount; ++m) {
    const ModelGroup group = FindModel(m)->group;
    if (m > 1 && FindModel(m - 1)->group != group) ++g;
    groups.at(g) = {GroupCaption(group), groups.at(g).caption != nullptr ? groups.at(g).first : m, m};
  }
  return groups;
}();
// Inside the "Model" frame: one line per group caption, the group's
// options two to a line below it.
constexpr int kModelTop = 290;
constexpr int kModelPitch = 240;
constexpr int kCaptionLeft = 120;
constexpr std::array<int, 2> kOptionLeft = {300, 1800};

struct ButtonPlace {
  const char* caption;
  int left;
  SessionCommand command;
};
constexpr int kButtonTop = 8640;
constexpr int kButtonWidth = 1095;
constexpr int kButtonHeight = 375;

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ops_(this) {
  setWindowTitle(QString::fromUtf8(kCaption));
  BuildMenus();
  inner_ = new QWidget(this);
  // A screen smaller than the inner area (a large scale factor) scrolls it.
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(inner_);
  setCentralWidget(scroll);
  inner_->installEventFilter(this);
  BuildControls(inner_);
  inner_->setMinimumSize(TwipsToPixels(kInnerWidth, this), TwipsToPixels(kInnerHeight, this));
  // The whole inner area without scrolling where the screen has room for it.
  if (const QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    constexpr int kFrameAllowance = 48;  // title bar and borders
    scroll->setMinimumSize(
        std::min(inner_->minimumWidth(), area.width() - kFrameAllowance),
        std::min(inner_->minimumHeight(), area.height() - menuBar()->sizeHint().height() - kFrameAllowance));
  }
  LayOut();
}

MainWindow::~MainWindow() { Detach(); }

void MainWindow::BuildMenus() {
  // The whole menu bar in one place: each item's menu, text and shortcut,
  // and what it runs: a command of the session or, for Quit and About, the
  // window's own.
  struct Item {
    const char* menu;
    const char* text;
    QKeyCombination shortcut;
    SessionCommand command;
    void (MainWindow::*own)();
  };
  static constexpr QKeyCombination kNone = QKeyCombination::fromCombined(0);
  static constexpr Item kItems[] = {
      {"File", "&New", Qt::CTRL | Qt::Key_N, nullptr, &MainWindow::FileNew},
      {"File", "&Open", Qt::CTRL | Qt::Key_O, nullptr, &MainWindow::FileOpen},
      {"File", "&Save", Qt::CTRL | Qt::Key_S, nullptr, &MainWindow::FileSave},
      {"File", "Save &as", Qt::CTRL | Qt::SHIFT | Qt::Key_S, nullptr, &MainWindow::FileSaveAs},
      {"File", "&Import Decays...", kNone, nullptr, &MainWindow::decaysRequested},
      {"File", "&Quit", kNone, nullptr, &MainWindow::RequestQuit},
      {"Edit", "&Undo", Qt::CTRL | Qt::Key_Z, nullptr, &MainWindow::EditUndo},
      {"Edit", "&Redo", Qt::CTRL | Qt::SHIFT | Qt::Key_Z, nullptr, &MainWindow::EditRedo},
      {"Edit", "Cu&t", Qt::CTRL | Qt::Key_X, Call<&Session::mnuCut_Click>, nullptr},
      {"Edit", "&Copy", Qt::CTRL | Qt::Key_C, Call<&Session::mnuCopy_Click>, nullptr},
      {"Edit", "&Paste", Qt::CTRL | Qt::Key_V, Call<&Session::mnuPaste_Click>, nullptr},
      {"Calc", "&Normalization", kNone, Call<&Session::mnuNormalization_Click>, nullptr},
      {"Calc", "&Decay Curve Analysis", kNone, Call<&Session::mnuDecayCurveAnalysis_Click>, nullptr},
      {"Calc", "Calc Decay &Curve with input param.", Qt::CTRL | Qt::Key_D,
       Call<&Session::mnuCalcDecayCurve_Click>, nullptr},
      {"Calc", "&Stern-Volmer Analysis", kNone, Call<&Session::mnuSternVolmerAnalysis_Click>, nullptr},
      {"Calc", "Calc Stern-&Volmer with Input param.", Qt::CTRL | Qt::Key_T,
       Call<&Session::mnuCalcSternVolmer_Click>, nullptr},
      {"Calc", "&Estimate Initial Parameters", kNone, Call<&Session::mnuEstimateInitialParameters_Click>,
       nullptr},
      {"Calc", "Co&mpare Models", kNone, Call<&Session::mnuCompareModels_Click>, nullptr},
      {"Calc", "&Global Analysis of Raw Decays", kNone, Call<&Session::mnuGlobalAnalysisOfRawDecays_Click>,
       nullptr},
      {"Settings", "Set &Parameters", kNone, Call<&Session::mnuSetParameters_Click>, nullptr},
      {"Help", "&Help", kNone, Call<&Session::mnuHelp_Click>, nullptr},
      {"Help", "&About Morlan", kNone, nullptr, &MainWindow::aboutRequested},
  };
  // The menus' titles with their Alt access keys; every item has one of
  // its own within its menu, and the buttons and fix boxes of the window
  // have letters no menu title takes.
  const auto title = [](const char* menu) { return QStringLiteral("&") + QString::fromUtf8(menu); };
  QMenu* menu = nullptr;
  for (const Item& item : kItems) {
    if (!menu || menu->title() != title(item.menu)) menu = menuBar()->addMenu(title(item.menu));
    QAction* action = menu->addAction(QString::fromUtf8(item.text));
    action->setShortcut(QKeySequence(item.shortcut));
    if (item.command)
      connect(action, &QAction::triggered, this, [this, command = item.command] { Run(command); });
    else
      connect(action, &QAction::triggered, this, item.own);
  }
  mnuDecayCurveAnalysis_ = menuItem(QStringLiteral("Decay Curve Analysis"));
  mnuGlobalAnalysis_ = menuItem(QStringLiteral("Global Analysis of Raw Decays"));
  mnuGlobalAnalysis_->setEnabled(false);
  // The raw decays change in their own window too: the item follows them
  // whenever its menu opens.
  for (QAction* calc : menuBar()->actions())
    if (calc->menu() && calc->menu()->actions().contains(mnuGlobalAnalysis_))
      connect(calc->menu(), &QMenu::aboutToShow, this, &MainWindow::ShowRawDecayCommands);
  undo_ = new QUndoStack(this);
  undo_->setUndoLimit(200);
  QAction* undo = menuItem(QStringLiteral("Undo"));
  QAction* redo = menuItem(QStringLiteral("Redo"));
  redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  undo->setEnabled(false);
  redo->setEnabled(false);
  connect(undo_, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
  connect(undo_, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
  // The result table as CSV, before Quit; AppWindows connects it.
  QAction* quit = menuItem(QStringLiteral("Quit"));
  exportResultsCsv_ = new QAction(QStringLiteral("E&xport CSV..."), this);
  exportResultsCsv_->setObjectName(QStringLiteral("mnuExportCsv"));
  menuBar()->actions().front()->menu()->insertAction(quit, exportResultsCsv_);
  recentMenu_ = new QMenu(QStringLiteral("&Recent documents"), this);
  for (QAction* file : menuBar()->actions())
    if (file->menu() && file->menu()->actions().contains(quit)) file->menu()->insertMenu(quit, recentMenu_);
  recentMenu_->setEnabled(false);
  connect(recentMenu_, &QMenu::triggered, this, [this](QAction* item) {
    const std::string path = item->data().toString().toStdString();
    RunKeeper([&path](DocumentKeeper& k) { k.OpenPath(path); });
  });
  setAcceptDrops(true);
}

void MainWindow::Put(QWidget* widget, int left, int top, int width, int height, Grow grow) {
  places_.push_back({widget, left, top, width, height, grow});
}

void MainWindow::BuildControls(QWidget* inner) {
  txtEdit_ = new QLineEdit(inner);
  txtEdit_->setObjectName(QStringLiteral("txtEdit"));
  txtEdit_->installEventFilter(this);
  fields_[static_cast<std::size_t>(PanelField::Edit)] = txtEdit_;
  Put(txtEdit_, 120, 0, 7815, kFieldHeight, Grow::Width);

  Put(BuildModelFrame(inner), 120, 3360, 3495, 3015, Grow::BelowSheet);
  Put(BuildFitRegionFrame(inner), 3720, 3360, 2535, 615, Grow::BelowSheet);
  Put(new QLabel(QStringLiteral("Initial Parameters"), inner), 3720, 4080, 0, 0, Grow::BelowSheet);

  for (const FieldPlace& place : kFieldPlaces) {
    QLabel* label =
        new QLabel(place.label ? QString::fromUtf8(place.label) : QStringLiteral("kq1/s-1"), inner);
    if (!place.label) lblkq1_ = label;
    if (place.field == PanelField::kq2) lblkq2_ = label;
    auto* field = new QLineEdit(inner);
    fields_[static_cast<std::size_t>(place.field)] = field;
    label->setBuddy(field);
    Put(label, place.labelLeft, place.top, place.fieldLeft - place.labelLeft - 60, kFieldHeight,
        Grow::BelowSheet);
    Put(field, place.fieldLeft, place.top, kFieldWidth, kFieldHeight, Grow::BelowSheet);
  }

  check1_ = new QCheckBox(QStringLiteral("Fix &kq2 value (Stern-Volmer Only)"), inner);
  check2_ = new QCheckBox(QStringLiteral("Fix F &value"), inner);
  Put(check1_, 3720, 5760, 3255, kCheckHeight, Grow::BelowSheet);
  Put(check2_, 3720, 6000, 1335, kCheckHeight, Grow::BelowSheet);

  Put(new QLabel(QStringLiteral("Results"), inner), 120, 6480, 0, 0, Grow::BelowSheet);

  static constexpr std::array<ButtonPlace, 5> kButtons = {{
      {"&Restore", 1680, Call<&Session::cmdRestore_Click>},
      {"C&opy", 2880, Call<&Session::cmdCopy_Click>},
      {"Clear &All", 4080, Call<&Session::cmdClearAll_Click>},
      {"&Del Row", 5400, Call<&Session::cmdDelRow_Click>},
      {"Set C&ursor", 6720, Call<&Session::cmdSetCursor_Click>},
  }};
  for (const ButtonPlace& place : kButtons) {
    auto* button = new QPushButton(QString::fromUtf8(place.caption), inner);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, command = place.command] { Run(command); });
    buttons_.push_back(button);
    Put(button, place.left, kButtonTop, kButtonWidth, kButtonHeight, Grow::Bottom);
  }
}

QWidget* MainWindow::BuildModelFrame(QWidget* inner) {
  auto* frame = new QGroupBox(QStringLiteral("Model"), inner);
  models_ = new QButtonGroup(frame);
  int line = 0;
  auto top = [](int l) { return TwipsToPixels(kModelTop + l * kModelPitch, nullptr); };
  for (const GroupPlace& group : kModelGroups) {
    auto* caption = new QLabel(QString::fromUtf8(group.caption), frame);
    caption->move(TwipsToPixels(kCaptionLeft, frame), top(line));
    caption->setFixedHeight(TwipsToPixels(kModelPitch, frame));
    ++line;
    for (int m = group.first; m <= group.last; ++m) {
      const int slot = (m - group.first) % 2;
      auto* option = new QRadioButton(QStringLiteral("Model %1").arg(m), frame);
      option->setObjectName(QStringLiteral("opnModel%1").arg(m));
      option->move(TwipsToPixels(kOptionLeft[static_cast<std::size_t>(slot)], frame), top(line));
      option->setFixedHeight(TwipsToPixels(kModelPitch, frame));
      models_->addButton(option, m);
      if (slot == 1 || m == group.last) ++line;
    }
  }
  models_->button(1)->setChecked(true);
  connect(models_, &QButtonGroup::idClicked, this, [this](int m) {
    if (!session_) return;
    session_->opnModel_Click(m);
    RecordChange();
  });
  return frame;
}

QWidget* MainWindow::BuildFitRegionFrame(QWidget* inner) {
  auto* frame = new QGroupBox(QStringLiteral("Fitting Region"), inner);
  fitRegion_ = new QButtonGroup(frame);
  auto* all = new QRadioButton(QStringLiteral("All"), frame);
  auto* above = new QRadioButton(QString::fromUtf8("≧"), frame);
  fitRegion_->addButton(all, 0);
  fitRegion_->addButton(above, 1);
  above->setChecked(true);
  auto* threshold = new QLineEdit(frame);
  fields_[static_cast<std::size_t>(PanelField::FitRegion)] = threshold;
  // The row sits in the frame below its title, centred in what is left.
  const int height = std::max(TwipsToPixels(kFieldHeight, frame), threshold->sizeHint().height());
  const int inside = TwipsToPixels(615, frame) - frame->contentsMargins().top();
  const int row = frame->contentsMargins().top() + std::max(0, (inside - height) / 2);
  all->setGeometry(TwipsToPixels(120, frame), row, all->sizeHint().width(), height);
  above->setGeometry(TwipsToPixels(960, frame), row, above->sizeHint().width(), height);
  threshold->setGeometry(TwipsToPixels(1440, frame), row, TwipsToPixels(735, frame), height);
  connect(fitRegion_, &QButtonGroup::idClicked, this, [this](int index) {
    if (!session_) return;
    session_->opnFitRegion_Click(index);
    RecordChange();
  });
  return frame;
}

void MainWindow::LayOut() {
  const int extraWidth = std::max(0, inner_->width() - TwipsToPixels(kInnerWidth, this));
  const int extraHeight = std::max(0, inner_->height() - TwipsToPixels(kInnerHeight, this));
  const int half = extraHeight / 2;
  for (const Place& place : places_) {
    QWidget* w = place.widget;
    const QSize hint = w->sizeHint();
    int x = TwipsToPixels(place.left, this), y = TwipsToPixels(place.top, this);
    // Boxes, frames and buttons keep their width; labels and check boxes may
    // need more than the layout gives them in the window's font.
    const bool fixedWidth =
        qobject_cast<QLineEdit*>(w) || qobject_cast<QGroupBox*>(w) || qobject_cast<QPushButton*>(w);
    int width = place.width <= 0 ? hint.width()
                : fixedWidth     ? TwipsToPixels(place.width, this)
                                 : std::max(TwipsToPixels(place.width, this), hint.width());
    const bool fixedHeight = qobject_cast<QGroupBox*>(w) || qobject_cast<QCheckBox*>(w);
    int height = place.height <= 0 ? hint.height()
                 : fixedHeight     ? TwipsToPixels(place.height, this)
                                   : std::max(TwipsToPixels(place.height, this), hint.height());
    switch (place.grow) {
      case Grow::None:
        break;
      case Grow::Width:
        width += extraWidth;
        break;
      case Grow::Sheet:
        width = TwipsToPixels(place.width, this) + extraWidth;
        height = TwipsToPixels(place.height, this) + half;
        break;
      case Grow::Results:
        width = TwipsToPixels(place.width, this) + extraWidth;
        height = TwipsToPixels(place.height, this) + extraHeight - half;
        y += half;
        break;
      case Grow::BelowSheet:
        y += half;
        break;
      case Grow::Bottom:
        y += extraHeight;
        break;
    }
    w->setGeometry(x, y, width, height);
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == inner_ && event->type() == QEvent::Resize) LayOut();
  if (watched == txtEdit_ && event->type() == QEvent::KeyPress && session_)
    return OnEditKey(static_cast<QKeyEvent*>(event));
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (keeper_ && !quitting_ && !keeper_->MayDiscard()) {
    event->ignore();
    return;
  }
  event->accept();
  quitting_ = true;
  emit quitRequested();
}

void MainWindow::RequestQuit() {
  if (keeper_ && !quitting_ && !keeper_->MayDiscard()) return;
  quitting_ = true;
  emit quitRequested();
}

void MainWindow::RunKeeper(const std::function<void(DocumentKeeper&)>& command) {
  if (keeper_) Run([this, &command] { command(*keeper_); });
}

void MainWindow::EditUndo() {
  if (!session_ || session_->RefusedWhileRunning()) return;
  undo_->undo();
  ShowStatusLine();
}
void MainWindow::EditRedo() {
  if (!session_ || session_->RefusedWhileRunning()) return;
  undo_->redo();
  ShowStatusLine();
}

void MainWindow::RecordChange(int field) {
  // A running analysis's step is taken when it ends, with whatever was
  // typed meanwhile.
  if (!recorder_ || session_->FitRunning()) return;
  if (auto change = recorder_->Take()) undo_->push(new ChangeCommand(*recorder_, std::move(*change), field));
}

void MainWindow::FileNew() {
  RunKeeper([](DocumentKeeper& k) { k.New(); });
}
void MainWindow::FileOpen() {
  RunKeeper([](DocumentKeeper& k) { k.Open(); });
}
void MainWindow::FileSave() {
  RunKeeper([](DocumentKeeper& k) { k.Save(); });
}
void MainWindow::FileSaveAs() {
  RunKeeper([](DocumentKeeper& k) { k.SaveAs(); });
}

namespace {
// The local file a drag carries, when it carries exactly one.
QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().first();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}
}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (keeper_ && DroppedFile(event->mimeData()).endsWith(QStringLiteral(".mrl"), Qt::CaseInsensitive))
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString file = DroppedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  const std::string path = QFileInfo(file).absoluteFilePath().toStdString();
  RunKeeper([path](DocumentKeeper& k) { k.OpenPath(path); });
}

void MainWindow::SetKeeper(DocumentKeeper* keeper) {
  keeper_ = keeper;
  // Another document: the steps of the last one do not apply to it.
  if (keeper_)
    keeper_->onReplaced = [this] {
      if (recorder_) recorder_->Forget();
      undo_->clear();
      emit documentReplaced();
    };
  ShowDocumentState();
}

void MainWindow::ShowDocumentState() {
  if (!session_) return;
  setWindowTitle(Q(keeper_ ? keeper_->Caption() : session_->ws.panel.WindowCaption()));
  // The menu may be showing the item that opened a document: its items
  // are made again once that item's signal has returned.
  QMetaObject::invokeMethod(
      this, [this] { ShowRecentDocuments(); }, Qt::QueuedConnection);
}

void MainWindow::ShowRecentDocuments() {
  recentMenu_->clear();
  if (!keeper_) return;
  for (const std::string& path : keeper_->Recent()) recentMenu_->addAction(Q(path))->setData(Q(path));
  recentMenu_->setEnabled(!keeper_->Recent().empty());
}

QRadioButton* MainWindow::opnModel(int m) const { return qobject_cast<QRadioButton*>(models_->button(m)); }

QRadioButton* MainWindow::opnFitRegion(int index) const {
  return qobject_cast<QRadioButton*>(fitRegion_->button(index));
}

namespace {
QString WithoutAccessKey(QString text) { return text.remove(QLatin1Char('&')); }
}  // namespace

QPushButton* MainWindow::button(const QString& caption) const {
  for (QPushButton* b : buttons_)
    if (WithoutAccessKey(b->text()) == caption) return b;
  return nullptr;
}

QAction* MainWindow::menuItem(const QString& text) const {
  for (QAction* menu : menuBar()->actions())
    for (QAction* item : menu->menu()->actions())
      if (WithoutAccessKey(item->text()) == text) return item;
  return nullptr;
}

void MainWindow::FocusSheet() {
  if (!sheet_) return;
  activateWindow();
  sheet_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::Attach(Session& session) {
  Detach();
  session_ = &session;
  session.estimateProgress = [this](int steps) { ShowEstimateProgress(steps); };
  Worksheet& ws = session.ws;
  sheetModel_ = std::make_unique<GridModel>(ws.Sheet);
  resultModel_ = std::make_unique<GridModel>(ws.ResultGrid);
  // A number the leading-number rule reads as something else is marked.
  sheetModel_->SetToolTips([&ws](int row, int col) {
    const auto read = CellReadAs(ws, row, col);
    return read ? ReadAsToolTip(*read) : std::string();
  });
  sheetModel_->SetWarnings(true);
  sheet_ = new GridView(sheetModel_.get(), inner_);
  sheet_->setObjectName(QStringLiteral("MSHFlexGrid1"));
  results_ = new GridView(resultModel_.get(), inner_);
  results_->setObjectName(QStringLiteral("MSHFlexGrid2"));
  results_->setSelectionMode(QAbstractItemView::SingleSelection);
  Put(sheet_, 120, 360, 7815, 2895, Grow::Sheet);
  Put(results_, 120, 6720, 7815, 1815, Grow::Results);
  connect(sheet_, &GridView::cellClicked, this, &MainWindow::OnSheetClick);
  connect(sheet_, &GridView::keyDown, this, &MainWindow::OnSheetKeyDown);
  connect(sheet_, &GridView::keyPressed, this, &MainWindow::OnSheetKeyPress);
  connect(sheet_, &QAbstractItemView::doubleClicked, this, &MainWindow::EditCurrentCell);
  sheet_->show();
  results_->show();
  // The tab order follows the window's visual order: the edit box, the
  // sheet, the model options, the fitting region, the initial parameters
  // column by column, the fix boxes, the result table and its buttons.
  std::vector<QWidget*> order{txtEdit_, sheet_, models_->checkedButton()};
  for (int index : {0, 1}) order.push_back(fitRegion_->button(index));
  order.push_back(fields_[static_cast<std::size_t>(PanelField::FitRegion)]);
  for (const FieldPlace& place : kFieldPlaces)
    order.push_back(fields_[static_cast<std::size_t>(place.field)]);
  order.push_back(check1_);
  order.push_back(check2_);
  order.push_back(results_);
  for (QPushButton* b : buttons_) order.push_back(b);
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  for (std::size_t i = 0; i < fields_.size(); ++i) {
    QLineEdit* field = fields_[i];
    const auto which = static_cast<PanelField>(i);
    connect(field, &QLineEdit::textEdited, this, [this, which](const QString& text) {
      if (session_) session_->FieldEdited(which, text.toStdString());
    });
  }
  connect(check1_, &QCheckBox::clicked, this, [this](bool on) {
    session_->Check1_Click(on ? 1 : 0);
    RecordChange();
  });
  connect(check2_, &QCheckBox::clicked, this, [this](bool on) {
    session_->Check2_Click(on ? 1 : 0);
    RecordChange();
  });
  recorder_ = std::make_unique<ChangeRecorder>(ws);
  undo_->clear();
  panelListener_ =
      ws.panel.AddListener([this](Panel::Change change, PanelField field) { ShowPanel(change, field); });
  ShowAllOfPanel();
  ShowRawDecayCommands();
  LayOut();
}

void MainWindow::Detach() {
  if (!session_) return;
  session_->estimateProgress = nullptr;
  session_->ws.panel.RemoveListener(panelListener_);
  for (QWidget* w : {static_cast<QWidget*>(sheet_), static_cast<QWidget*>(results_)}) {
    std::erase_if(places_, [w](const Place& p) { return p.widget == w; });
    delete w;
  }
  sheet_ = results_ = nullptr;
  for (QLineEdit* field : fields_) disconnect(field, &QLineEdit::textEdited, this, nullptr);
  disconnect(check1_, &QCheckBox::clicked, this, nullptr);
  disconnect(check2_, &QCheckBox::clicked, this, nullptr);
  sheetModel_.reset();
  resultModel_.reset();
  undo_->clear();
  recorder_.reset();
  session_ = nullptr;
}

void MainWindow::ShowAllOfPanel() {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    ShowPanel(Panel::Change::Text, static_cast<PanelField>(i));
    ShowPanel(Panel::Change::Enabled, static_cast<PanelField>(i));
  }
  for (Panel::Change change : {Panel::Change::Caption, Panel::Change::Options, Panel::Change::Checks,
                               Panel::Change::WindowCaption, Panel::Change::Commands})
    ShowPanel(change, PanelField::kq1);
}

void MainWindow::ShowPanel(Panel::Change change, PanelField field) {
  const Panel& panel = session_->ws.panel;
  QLineEdit* box = fields_[static_cast<std::size_t>(field)];
  switch (change) {
    case Panel::Change::Text:
      // Only a real change: setting the same text would move the caret.
      if (box->text() != Q(panel.Text(field))) {
        box->setText(Q(panel.Text(field)));
        // A constant written by a command (estimate, Restore, a chosen
        // model) shows from its first digit, not its exponent's end.
        if (!box->hasFocus()) box->setCursorPosition(0);
      }
      ShowReadAs(field);
      break;
    case Panel::Change::Enabled:
      box->setEnabled(panel.Enabled(field));
      break;
    case Panel::Change::Caption:
      lblkq1_->setText(Q(panel.Kq1Caption()));
      // The kq1 caption tells a two-site model: its second site is kq22.
      lblkq2_->setText(
          QString::fromUtf8(panel.Kq1Caption() == Kq1Caption(12) ? Kq2Caption(12) : Kq2Caption(1)));
      break;
    case Panel::Change::Options:
      if (QAbstractButton* option = models_->button(panel.ModelOption())) option->setChecked(true);
      if (QAbstractButton* option = fitRegion_->button(panel.FitRegionOption())) option->setChecked(true);
      break;
    case Panel::Change::Checks:
      check1_->setChecked(panel.Check1() != 0);
      check2_->setChecked(panel.Check2() != 0);
      break;
    case Panel::Change::WindowCaption:
      setWindowTitle(Q(keeper_ ? keeper_->Caption() : panel.WindowCaption()));
      break;
    case Panel::Change::Commands:
      mnuDecayCurveAnalysis_->setEnabled(panel.DecayAnalysisEnabled());
      break;
  }
}

void MainWindow::Run(SessionCommand command) {
  Run([this, command] { command(*session_); });
}

void MainWindow::Run(const std::function<void()>& command) {
  if (!session_) return;
  command();
  EndEstimateProgress();
  ShowRawDecayCommands();
  RecordChange();
  ShowStatusLine();
  emit commandFinished();
  // A Quit that arrived while the command let events run (during a fit)
  // has hidden the windows already; whatever the command showed since then
  // goes too.
  if (quitting_) emit quitRequested();
}

void MainWindow::ShowRawDecayCommands() {
  mnuGlobalAnalysis_->setEnabled(session_ && session_->GlobalAnalysisEnabled());
}

void MainWindow::ShowReadAs(PanelField field) {
  QLineEdit* box = fields_[static_cast<std::size_t>(field)];
  const auto read = FieldReadAs(session_->ws, field);
  box->setToolTip(read ? Q(ReadAsToolTip(*read)) : QString());
  box->setStyleSheet(read ? QStringLiteral("QLineEdit { color: red; }") : QString());
  // Typing into a field runs no command; its note shows at once.
  if (statusBar_ || read) ShowStatusLine();
}

void MainWindow::ShowStatusLine() {
  // The bar appears with the first line a command leaves, so that the
  // window keeps its laid-out size until then. A number not read as typed
  // is named after the command's line.
  std::string text = session_->StatusLine();
  if (const std::string readAs = ReadAsStatusLine(session_->ws); !readAs.empty())
    text += (text.empty() ? "" : "\n") + readAs;
  const QString line = QString::fromStdString(text);
  if (line.isEmpty() && !statusBar_) return;
  if (!statusBar_) {
    statusBar_ = statusBar();
    statusBar_->show();  // made after the window was shown
  }
  // Lines are shown side by side.
  const QString shown = QString(line).replace(QLatin1Char('\n'), QStringLiteral("   "));
  if (statusBar_->currentMessage() != shown) statusBar_->showMessage(shown);
}

void MainWindow::ShowEstimateProgress(int steps) {
  // Often enough to show it goes on, seldom enough to cost nothing.
  constexpr int kStepsPerUpdate = 25;
  if (!estimateStop_) {
    if (!statusBar_) {
      statusBar_ = statusBar();
      statusBar_->show();
    }
    estimateBusy_ = new QProgressBar(statusBar_);
    estimateBusy_->setRange(0, 0);  // busy: the estimate has no known length
    estimateBusy_->setMaximumWidth(120);
    estimateStop_ = new QPushButton(QStringLiteral("S&TOP"), statusBar_);  // Alt+S is the Settings menu
    connect(estimateStop_, &QPushButton::clicked, this, [this] {
      if (session_) session_->cmdStopEstimate_Click();
    });
    statusBar_->addPermanentWidget(estimateBusy_);
    statusBar_->addPermanentWidget(estimateStop_);
  }
  if (steps != 1 && steps % kStepsPerUpdate != 0) return;
  estimateBusy_->show();
  estimateStop_->show();
  statusBar_->showMessage(QStringLiteral("Estimating initial values (%1 steps)...").arg(steps));
}

void MainWindow::EndEstimateProgress() {
  if (!estimateStop_ || !estimateStop_->isVisible()) return;
  estimateBusy_->hide();
  estimateStop_->hide();
  statusBar_->clearMessage();
}

void MainWindow::OnSheetClick() {
  Run([this] { session_->MSHFlexGrid1_Click(); });
}

void MainWindow::EditCurrentCell() {
  if (!session_) return;
  const TextGrid& sheet = session_->ws.Sheet;
  if (sheet.Row() < 1 || sheet.Col() < 1) return;
  txtEdit_->setFocus(Qt::OtherFocusReason);
  txtEdit_->end(false);
}

void MainWindow::OnSheetKeyDown(int key, Qt::KeyboardModifiers) {
  if (key == Qt::Key_F2) {
    EditCurrentCell();
    return;
  }
  SheetKey which = SheetKey::Other;
  switch (key) {
    case Qt::Key_Left:
      which = SheetKey::Left;
      break;
    case Qt::Key_Up:
      which = SheetKey::Up;
      break;
    case Qt::Key_Right:
      which = SheetKey::Right;
      break;
    case Qt::Key_Down:
      which = SheetKey::Down;
      break;
    case Qt::Key_Delete:
      which = SheetKey::Delete;
      break;
    default:
      break;
  }
  Run([this, which] { session_->MSHFlexGrid1_KeyDown(which); });
}

void MainWindow::OnSheetKeyPress(const QString& text) {
  if (!session_ || !session_->MSHFlexGrid1_KeyPress(text.toStdString())) return;
  txtEdit_->setFocus(Qt::OtherFocusReason);
  txtEdit_->end(false);
}

bool MainWindow::OnEditKey(QKeyEvent* event) {
  EditKey key = EditKey::Other;
  const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) key = EditKey::Enter;
  if (event->key() == Qt::Key_Escape) key = EditKey::Escape;
  // Tab stores what was typed, as Enter does, rather than leaving it behind.
  if (plain && event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier)) key = EditKey::Tab;
  if (plain && (event->key() == Qt::Key_Backtab || event->key() == Qt::Key_Tab) && key != EditKey::Tab)
    key = EditKey::BackTab;
  const EditFocus focus = session_->txtEdit_KeyDown(key);
  if (key == EditKey::Enter || key == EditKey::Tab || key == EditKey::BackTab) {
    RecordChange();
    ShowStatusLine();
  }
  if (focus == EditFocus::Sheet && sheet_) sheet_->setFocus(Qt::OtherFocusReason);
  // Other keys go on to the edit box itself.
  return key != EditKey::Other;
}

}  // namespace morlan
