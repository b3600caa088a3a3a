#include "ui/app_windows.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QSettings>
#include <QThread>

#include "core/headless_platform.h"
#include "core/model_catalogue.h"
#include "ui/about_window.h"
#include "ui/analyzer_window.h"
#include "ui/comparison_window.h"
#include "ui/decays_window.h"
#include "ui/escape_closes.h"
#include "ui/export_commands.h"
#include "ui/fit_report_export.h"
#include "ui/global_fit_window.h"
#include "ui/graph_window.h"
#include "ui/grid_model.h"
#include "ui/help_window.h"
#include "ui/main_window.h"
#include "ui/qt_platform.h"
#include "ui/settings_dialog.h"
#include "ui/table_window.h"
#include "workflows/document_keeper.h"
#include "workflows/global_decay_command.h"
#include "workflows/result_table.h"
#include "workflows/session.h"
#include "workflows/statistics_text.h"

namespace morlan {
namespace {

constexpr int kVerdictColumn = 7;  // "Error", the result table's verdict

template <typename T, typename Default, typename... Args>
T& Choose(T* given, std::unique_ptr<T>& own, Args&&... args) {
  if (given) return *given;
  own = std::make_unique<Default>(std::forward<Args>(args)...);
  return *own;
}

// The windows are laid out in twips for a small sans-serif face; the
// platform's default may be larger. The font carries τ and Φ; the system
// supplies glyphs it lacks.
void UseProgramFont() {
  QFont font(QStringLiteral("DejaVu Sans Condensed"));
  font.setPointSize(8);
  QApplication::setFont(font);
}

// Once Quit ran nothing more is shown: a fit that Quit stopped ends its
// command, whose messages would otherwise wait in a modal box over hidden
// windows.
class QuietAfterQuit : public MessageBox {
 public:
  QuietAfterQuit(MessageBox& shown, const bool& quitting) : shown_(shown), quitting_(quitting) {}
  void Show(const std::string& text) override {
    if (!quitting_) shown_.Show(text);
  }

 private:
  MessageBox& shown_;
  const bool& quitting_;
};

}  // namespace

AppWindows::AppWindows() : AppWindows(Services{}) {}

AppWindows::AppWindows(Services services)
    : pump_(std::make_unique<QtEventPump>()),
      config_(std::make_unique<NoConfigStore>()),
      launcher_(std::make_unique<QtProgramLauncher>()) {
  UseProgramFont();
  // The windows, in the start procedure's order, all hidden.
  main_ = std::make_unique<MainWindow>();
  decay_ = std::make_unique<AnalyzerWindow>(AnalyzerWindow::Kind::DecayCurve);
  sternVolmer_ = std::make_unique<AnalyzerWindow>(AnalyzerWindow::Kind::SternVolmer);
  settings_ = std::make_unique<SettingsDialog>();
  graph1_ = std::make_unique<GraphWindow>();
  graph2_ = std::make_unique<GraphWindow>();
  table1_ = std::make_unique<TableWindow>();
  table2_ = std::make_unique<TableWindow>();
  help_ = std::make_unique<HelpWindow>();

  quietMessages_ = std::make_unique<QuietAfterQuit>(
      Choose<MessageBox, QtMessageBox>(services.messages, ownMessages_, main_.get()), quitting_);
  MessageBox& messages = *quietMessages_;
  Clipboard& clipboard = Choose<Clipboard, QtClipboard>(services.clipboard, ownClipboard_);
  FileDialog& files = Choose<FileDialog, QtFileDialog>(services.files, ownFiles_, main_.get());
  SaveQuestion& question = Choose<SaveQuestion, QtSaveQuestion>(services.question, ownQuestion_, main_.get());
  services_ = {&messages, &clipboard, &files, &question, services.settingsFile};
  // Exports open in the folder of the last export; a dialog handed in
  // (tests) serves them too.
  if (services.files) {
    exportFiles_ = services.files;
  } else {
    ownExportFiles_ = std::make_unique<QtFileDialog>(main_.get(), QStringLiteral("Export/folder"));
    exportFiles_ = ownExportFiles_.get();
  }
  // The session places and shows the main window and runs its load step.
  session_ = std::make_unique<Session>(
      SessionViews{main_->Window(), messages, *pump_, clipboard, files, *help_, *config_, *launcher_, *decay_,
                   *sternVolmer_, graph1_->Window(), graph1_->Surface(), graph2_->Window(),
                   graph2_->Surface(), table1_->Window(), table2_->Window(), settings_->Window()});
  keeper_ = std::make_unique<DocumentKeeper>(*session_, question);
  // The table windows wait beside the plot windows, right of the main
  // window, level with Graph1 and Graph2, rather than at (0, 0) over Graph1.
  const WindowRect mainRect = main_->Window().OuterRect();
  table1_->Window().Move(0, mainRect.left + mainRect.width);
  table2_->Window().Move(5000, mainRect.left + mainRect.width);
  // Once shown, right of the main window as wide as it has become (its
  // columns widen to their texts after start-up), the second table under
  // the first while that one is shown.
  table1_->SetFirstPlace([this] {
    const QRect m = main_->frameGeometry();
    return QPoint(m.right() + 1, m.top());
  });
  table2_->SetFirstPlace([this] {
    const QRect m = main_->frameGeometry();
    if (table1_->isVisible()) return QPoint(m.right() + 1, table1_->frameGeometry().bottom() + 1);
    return QPoint(m.right() + 1, graph2_->frameGeometry().top());
  });
  comparison_ = std::make_unique<ComparisonWindow>();
  comparison_->Attach(*session_);
  globalFit_ = std::make_unique<GlobalFitWindow>();
  globalFit_->Attach(session_.get());
  globalFit_->compareRequested = [this] { comparison_->CompareRawDecays(); };
  decays_ = std::make_unique<DecaysWindow>();
  decays_->onDecaysChanged = [this] {
    if (keeper_) keeper_->Refresh();
  };
  decays_->Attach(session_.get(),
                  [this](const std::function<void()>& command) { main_->RunCommand(command); });
  Connect();
  KeepRecentDocuments();
  KeepFittingMethod();
  main_->FocusSheet();
}

AppWindows::~AppWindows() {
  // The windows show parts of the session: let go of them first.
  decays_->onDecaysChanged = nullptr;
  decays_->Attach(nullptr, {});
  globalFit_->compareRequested = nullptr;
  globalFit_->Attach(nullptr);
  main_->SetKeeper(nullptr);
  main_->Detach();
  settings_->SetSession(nullptr);
  graph1_->SetGraph(nullptr);
  graph2_->SetGraph(nullptr);
  graph1_->SetExportServices(nullptr, nullptr);
  graph2_->SetExportServices(nullptr, nullptr);
  table1_->SetSpreadSheet(nullptr, nullptr, nullptr);
  table2_->SetSpreadSheet(nullptr, nullptr, nullptr);
  decay_->SetOkHandler({});
  decay_->SetStopHandler({});
  sternVolmer_->SetOkHandler({});
  sternVolmer_->SetStopHandler({});
  decay_->SetProfileHandler({});
  sternVolmer_->SetProfileHandler({});
  for (AnalyzerWindow* w : {decay_.get(), sternVolmer_.get()}) {
    w->SetCopyParametersHandler({});
    w->SetSaveReportHandler({});
  }
  decay_->SetRefitHandler({});
  sternVolmer_->SetRefitHandler({});
  keeper_.reset();
  session_.reset();
}

void AppWindows::Connect() {
  Session& s = *session_;
  main_->Attach(s);
  decay_->SetOwner(main_.get());
  sternVolmer_->SetOwner(main_.get());
  // Once OK has closed an analyzer window the keyboard is back on the sheet.
  decay_->SetOkHandler([this, &s] {
    s.cmdAnalyzerOK_Click(AnalysisMethod::Decay);
    if (!decay_->isVisible()) main_->FocusSheet();
  });
  decay_->SetStopHandler([&s] { s.cmdAnalyzerSTOP_Click(AnalysisMethod::Decay); });
  sternVolmer_->SetOkHandler([this, &s] {
    s.cmdAnalyzerOK_Click(AnalysisMethod::SternVolmer);
    if (!sternVolmer_->isVisible()) main_->FocusSheet();
  });
  sternVolmer_->SetStopHandler([&s] { s.cmdAnalyzerSTOP_Click(AnalysisMethod::SternVolmer); });
  settings_->SetSession(&s);
  graph1_->SetGraph(&s.Graph1);
  graph2_->SetGraph(&s.Graph2);
  table1_->SetSpreadSheet(&s.SpreadSheet1, services_.files, services_.messages);
  table2_->SetSpreadSheet(&s.SpreadSheet2, services_.files, services_.messages);
  decay_->SetRefitHandler(
      [this] { main_->RunSessionCommand([this] { session_->EstimateAndFitAgain(AnalysisMethod::Decay); }); });
  sternVolmer_->SetRefitHandler([this] {
    main_->RunSessionCommand([this] { session_->EstimateAndFitAgain(AnalysisMethod::SternVolmer); });
  });
  decay_->SetProfileHandler([this] { AddProfile(AnalysisMethod::Decay, *decay_, decayStatistics_); });
  decay_->SetCopyParametersHandler([this] { CopyParameters(decayStatistics_); });
  sternVolmer_->SetCopyParametersHandler([this] { CopyParameters(sternVolmerStatistics_); });
  decay_->SetSaveReportHandler([this] { SaveReport(*decay_, decayModel_, decayStatistics_); });
  sternVolmer_->SetSaveReportHandler(
      [this] { SaveReport(*sternVolmer_, sternVolmerModel_, sternVolmerStatistics_); });
  sternVolmer_->SetProfileHandler(
      [this] { AddProfile(AnalysisMethod::SternVolmer, *sternVolmer_, sternVolmerStatistics_); });
  main_->resultModel()->SetToolTips(
      [this](int row, int col) { return statisticsLog_.RowToolTip(session_->ws, row, col); });
  // A fit that ended with warnings never looks like a success: its verdict
  // cell carries the mark, its texts stay as they are.
  main_->resultModel()->SetMarks([this](int row, int col) {
    return col == kVerdictColumn && !statisticsLog_.Warnings(session_->ws, row).empty();
  });
  connect(main_.get(), &MainWindow::commandFinished, this, &AppWindows::ShowFitStatistics);
  connect(main_.get(), &MainWindow::commandFinished, comparison_.get(), &ComparisonWindow::Refresh);
  connect(main_.get(), &MainWindow::commandFinished, this, &AppWindows::ShowGlobalFit);
  globalFit_->SetExportServices(exportFiles_, services_.messages);
  for (GraphWindow* g : {graph1_.get(), graph2_.get()})
    g->SetExportServices(exportFiles_, services_.messages);
  comparison_->SetExportServices(exportFiles_, services_.messages);
  for (TableWindow* t : {table1_.get(), table2_.get()}) t->SetExportDialog(exportFiles_);
  connect(main_->exportResultsCsvAction(), &QAction::triggered, this,
          [this] { ExportCsv(*exportFiles_, *services_.messages, ResultTableCsv(session_->ws)); });
  connect(main_.get(), &MainWindow::quitRequested, this, &AppWindows::Quit);
  // The curves, tables, reports and statistics of the last document belong
  // to no open one: a refused analysis must not show them behind its
  // message.
  connect(main_.get(), &MainWindow::documentReplaced, this, [this] {
    for (QWidget* w :
         std::initializer_list<QWidget*>{graph1_.get(), graph2_.get(), table1_.get(), table2_.get()})
      w->hide();
    for (AnalyzerWindow* w : {decay_.get(), sternVolmer_.get()}) w->Clear();
    globalFit_->hide();
    globalFit_->Clear();
    decayStatistics_.reset();
    sternVolmerStatistics_.reset();
  });
  // Escape closes the windows that wait for no answer, unless work runs.
  for (QWidget* w : std::initializer_list<QWidget*>{graph1_.get(), graph2_.get(), table1_.get(),
                                                    table2_.get(), settings_.get(), help_.get(),
                                                    comparison_.get(), decays_.get(), globalFit_.get()})
    new EscapeCloses(w, [this] { return session_->FitRunning(); });
  connect(main_.get(), &MainWindow::decaysRequested, decays_.get(), &DecaysWindow::ShowWindow);
  connect(main_.get(), &MainWindow::documentReplaced, decays_.get(), [this] {
    decays_->Attach(session_.get(), [this](const std::function<void()>& c) { main_->RunCommand(c); });
  });
  connect(main_.get(), &MainWindow::aboutRequested, this,
          [this] { AboutWindow::ShowAbout(*config_, *launcher_, *services_.messages, main_.get()); });
}

void AppWindows::ShowGlobalFit() {
  if (!globalFit_->Refresh()) return;
  const auto& a = session_->rawAnalyses.LastGlobalAnalysis();
  if (a && a->resultRow > 0 && a->resultRow <= kMaxResults)
    statisticsLog_.Add(session_->ws.Results[static_cast<std::size_t>(a->resultRow)],
                       GlobalFitStatistics(a->result), GlobalFitConstants(a->result));
  main_->resultModel()->RefreshNotes();
}

void AppWindows::ShowFitStatistics() {
  const RunSummary& run = session_->LastRun();
  const auto show = [&](AnalyzerWindow& window, std::optional<FitStatistics>& statistics, int& model) {
    if (!window.ReportChanged()) return;
    statistics.reset();
    if (run.fitted && run.statistics) {
      statistics = run.statistics;
      model = run.model;
      if (run.resultRow > 0 && run.resultRow <= kMaxResults)
        statisticsLog_.Add(session_->ws.Results[static_cast<std::size_t>(run.resultRow)], *statistics,
                           run.constants);
    }
    window.SetStatistics(statistics ? &*statistics : nullptr);
  };
  show(*decay_, decayStatistics_, decayModel_);
  show(*sternVolmer_, sternVolmerStatistics_, sternVolmerModel_);
  main_->resultModel()->RefreshNotes();
}

void AppWindows::AddProfile(AnalysisMethod method, AnalyzerWindow& window,
                            std::optional<FitStatistics>& statistics) {
  // Any later fit or calculation has written a new report, which hid the
  // panel; a refused command may still have moved the analyzer on, and
  // then there are no intervals of the shown fit to add.
  if (!statistics || window.ReportChanged()) return;
  if (!session_->AddProfileIntervals(method, *statistics)) return;
  window.SetStatistics(&*statistics);
}

void AppWindows::CopyParameters(const std::optional<FitStatistics>& statistics) {
  if (!statistics) return;
  services_.clipboard->Clear();
  services_.clipboard->SetText(ParametersTsv(*statistics));
}

void AppWindows::SaveReport(AnalyzerWindow& window, int model,
                            const std::optional<FitStatistics>& statistics) {
  if (!statistics) return;
  FitReportContent content;
  content.title = window.windowTitle().toStdString();
  content.model = "Model " + std::to_string(model);
  if (const ModelEntry* entry = FindModel(model))
    content.model += std::string(" (") + GroupCaption(entry->group) + ")";
  // The sheet's block in use: the row labels, and every column up to the
  // last that holds something.
  const TextGrid& sheet = session_->ws.Sheet;
  int last = 0;
  for (int c = 1; c < sheet.Cols(); ++c)
    for (int r = 1; r <= 9 && r < sheet.Rows(); ++r)
      if (!sheet.TextAt(r, c).empty()) last = c;
  for (int r = 0; r <= 9 && r < sheet.Rows(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c <= last; ++c)
      row.push_back(r == 0 && c > 0 ? "Column " + std::to_string(c) : sheet.TextAt(r, c));
    content.data.push_back(std::move(row));
  }
  content.report = window.ReportText();
  content.statistics = *statistics;
  // The figures this fit drew: the decay curves and their deviations, or
  // the Stern-Volmer plot with its residuals.
  const bool decay = window.kind() == AnalyzerWindow::Kind::DecayCurve;
  for (const Graph* g : {&session_->Graph1, &session_->Graph2}) {
    const FigureKind kind = g->PlotFigure().kind;
    if (decay ? kind == FigureKind::Decay || kind == FigureKind::Deviation : kind == FigureKind::SternVolmer)
      content.figures.push_back(g->PlotFigure());
  }
  SaveFitReport(*exportFiles_, *services_.messages, content);
}

void AppWindows::OpenDocument(const std::string& path) { keeper_->OpenPath(path); }

std::unique_ptr<QSettings> AppWindows::UserStore() const {
  return services_.settingsFile.isEmpty()
             ? UserSettings()
             : std::make_unique<QSettings>(services_.settingsFile, QSettings::IniFormat);
}

void AppWindows::KeepFittingMethod() {
  static const QString kKey = QStringLiteral("fittingMethod");
  session_->opnFittingMethod_Click(UserStore()->value(kKey, 0).toInt());
  settings_->ShowSettings();
  settings_->fittingMethodChosen = [this](int index) { UserStore()->setValue(kKey, index); };
}

void AppWindows::KeepRecentDocuments() {
  const auto store = [this] { return UserStore(); };
  static const QString kKey = QStringLiteral("recentDocuments");
  std::vector<std::string> recent;
  for (const QString& path : store()->value(kKey).toStringList()) recent.push_back(path.toStdString());
  keeper_->SetRecent(std::move(recent));
  keeper_->onChange = [this, store, last = keeper_->Recent()]() mutable {
    if (keeper_->Recent() != last) {
      last = keeper_->Recent();
      QStringList paths;
      for (const std::string& path : last) paths << QString::fromStdString(path);
      store()->setValue(kKey, paths);
    }
    main_->ShowDocumentState();
  };
  main_->SetKeeper(keeper_.get());
}

void AppWindows::Quit() {
  quitting_ = true;
  for (QWidget* w : std::initializer_list<QWidget*>{
           graph1_.get(), graph2_.get(), table1_.get(), table2_.get(), sternVolmer_.get(), decay_.get(),
           settings_.get(), help_.get(), comparison_.get(), globalFit_.get(), main_.get()})
    w->hide();
  // A comparison in progress ends before its next model, and shows nothing.
  session_->comparisonProgress = nullptr;
  session_->cmdStopComparison_Click();
  // So does an estimate, writing nothing, and a global fit.
  session_->cmdStopEstimate_Click();
  session_->rawAnalyses.globalFitProgress = nullptr;
  session_->rawAnalyses.cmdStopGlobalFit_Click();
  for (AboutWindow* about : main_->findChildren<AboutWindow*>()) about->close();
  // A fit in progress lets events run; it ends after its iteration, and
  // what its command would show then is not shown (quietMessages_).
  session_->StopRunningFit();
  // Only a running event loop can end; without one (before it starts) the
  // caller ends the program itself when it sees quitting().
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
  emit ended();
}

}  // namespace morlan
