// The "Model comparison" window: which data the last comparison compared,
// the models to compare (a check box per model, the presets "Homogeneous
// solution" and "All models", remembered from run to run), the data to
// compare them on ("Data sheet": the decay curves once the sheet is
// normalized, else the Stern-Volmer data, as Calc > Compare Models; or
// "Raw decays", while there are any: the models with a decay law fitted
// to all the histograms at once) and "Compare";
// the models ranked by AICc with their constants, standard errors and
// marks, those whose constants the data do not determine greyed below a
// separator row with the reason; the F tests of the nested pairs (the
// likelihood-ratio tests on the raw decays); a
// progress bar and STOP while a comparison runs; "Use this model" for the
// selected row, "Export CSV..." for the table. A click on a column
// heading sorts by it (again: the other way), the separator staying
// where it is; Ctrl+C copies the selected rows (or all) as tab-separated
// text with the heading. The window fits the screen it is on; its tables
// scroll inside.
#pragma once

#include <QWidget>
#include <array>
#include <cstddef>
#include <optional>

#include "core/platform.h"
#include "core/worksheet.h"
#include "workflows/comparison_table.h"

class QCheckBox;
class QComboBox;
class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace morlan {

class Session;

class ComparisonWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ComparisonWindow(QWidget* parent = nullptr);

  // Connects the buttons, the check boxes and the progress to `session`;
  // the session's models to compare become those the user last chose.
  void Attach(Session& session);
  // Where "Export CSV..." asks and reports; both must outlive the window.
  void SetExportServices(FileDialog* files, MessageBox* messages);

  // A comparison has started or moved on: shows the window with its
  // progress and STOP enabled.
  void Progress(int done, int total);
  // Fills the tables from `comparison` and ends the progress.
  void Show(const ModelComparison& comparison);
  // Fills the tables from a comparison on the raw decays (`compared`
  // names them).
  void Show(const RawDecayComparison& comparison, const std::string& compared);
  // Shows the session's last comparison (of the sheet or of the raw
  // decays) if it is one the window has not shown yet.
  void Refresh();
  // The source "Raw decays" chosen and compared.
  void CompareRawDecays();

  // The models table as shown (after any sorting), for copy and export.
  const ComparisonTable& Table() const { return table_; }
  // The table's rows of the selection as tab-separated text (all rows
  // when none is selected): what Ctrl+C puts on the clipboard.
  std::string SelectionText() const;
  // Sorts by `column` (the model table's), ascending or not.
  void SortBy(int column, bool ascending);
  // "Export CSV...": true when written.
  bool ExportTable();

  QTableWidget* models() const { return models_; }
  QTableWidget* nested() const { return nested_; }
  QPushButton* stopButton() const { return stop_; }
  QProgressBar* progress() const { return progress_; }
  QPushButton* useButton() const { return use_; }
  QPushButton* compareButton() const { return compare_; }
  QPushButton* exportButton() const { return export_; }
  QPushButton* homogeneousButton() const { return homogeneous_; }
  QPushButton* allModelsButton() const { return all_; }
  QCheckBox* modelBox(int model) const { return boxes_[static_cast<std::size_t>(model - 1)]; }
  QLabel* caption() const { return caption_; }
  // "Data": 0 "Data sheet", 1 "Raw decays".
  QComboBox* sourceBox() const { return source_; }
  // Whether the tables show a comparison on the raw decays.
  bool ShowsRawDecays() const { return raw_; }
  // The comparison's model index of a table row; nothing for the separator.
  std::optional<std::size_t> ModelOfRow(int row) const;

 protected:
  // Closed while its comparison runs: the comparison stops before its next
  // model, and the window stays closed when it ends.
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Fill();
  void ChooseModels(const std::vector<int>& models);
  void BoxesChanged();
  void Compare();
  void ShowNested(const std::string& caption);
  void ShowTable(ComparisonTable table, const QString& caption, const QString& compared,
                 const std::string& nestedCaption);
  // "Raw decays" offered while the session has raw decays.
  void OfferRawDecays();
  void FitScreen();

  Session* session_ = nullptr;
  bool closedWhileRunning_ = false;
  FileDialog* files_ = nullptr;
  MessageBox* messages_ = nullptr;
  std::size_t shown_ = 0;
  std::size_t shownRaw_ = 0;
  bool raw_ = false;  // the tables show a comparison on the raw decays
  ComparisonTable table_;
  int sortColumn_ = -1;
  bool ascending_ = true;
  bool fitted_ = false;  // placed within the screen once
  QLabel* caption_ = nullptr;
  QLabel* data_ = nullptr;
  QComboBox* source_ = nullptr;
  QLabel* nestedCaption_ = nullptr;
  std::array<QCheckBox*, kModelCount> boxes_{};
  QPushButton* homogeneous_ = nullptr;
  QPushButton* all_ = nullptr;
  QPushButton* compare_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* stop_ = nullptr;
  QTableWidget* models_ = nullptr;
  QTableWidget* nested_ = nullptr;
  QPushButton* use_ = nullptr;
  QPushButton* export_ = nullptr;
};

}  // namespace morlan
