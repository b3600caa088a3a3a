#include "ui/comparison_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "ui/export_commands.h"
#include "ui/qt_platform.h"
#include "ui/widget_window_ops.h"
#include "workflows/compare_command.h"
#include "workflows/global_decay_command.h"
#include "workflows/session.h"

namespace morlan {
namespace {

const QString kModelsKey = QStringLiteral("Comparison/models");
const QColor kUndeterminedText(128, 128, 128);
const QColor kIndistinct(255, 244, 200);
const QColor kSeparator(235, 235, 235);
constexpr int kModelRole = Qt::UserRole;  // the comparison's model index of a row
constexpr int kBoxesPerRow = 7;
constexpr int kWidth = 1100, kHeight = 640;  // px, when the screen has room

QString Text(const std::string& s) { return QString::fromStdString(s); }

QString ModelList(const std::vector<int>& models) {
  QStringList parts;
  for (const int m : models) parts << QString::number(m);
  return parts.join(QLatin1Char(','));
}

std::vector<int> ModelsOfList(const QString& list) {
  std::vector<int> models;
  for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int m = part.trimmed().toInt(&ok);
    if (ok) models.push_back(m);
  }
  return models;
}

}  // namespace

ComparisonWindow::ComparisonWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Model comparison"));
  auto* layout = new QVBoxLayout(this);
  caption_ = new QLabel(this);
  caption_->setWordWrap(true);
  layout->addWidget(caption_);
  data_ = new QLabel(this);
  data_->setObjectName(QStringLiteral("lblComparedData"));
  data_->setWordWrap(true);
  layout->addWidget(data_);

  auto* choice = new QGroupBox(QStringLiteral("Models to compare"), this);
  auto* grid = new QGridLayout(choice);
  for (int m = 1; m <= kModelCount; ++m) {
    auto* box = new QCheckBox(QString::number(m), choice);
    box->setObjectName(QStringLiteral("chkModel%1").arg(m));
    box->setChecked(true);
    if (const ModelEntry* e = FindModel(m)) box->setToolTip(QString::fromUtf8(GroupCaption(e->group)));
    grid->addWidget(box, (m - 1) / kBoxesPerRow, (m - 1) % kBoxesPerRow);
    connect(box, &QCheckBox::toggled, this, [this] { BoxesChanged(); });
    boxes_[static_cast<std::size_t>(m - 1)] = box;
  }
  auto* presets = new QHBoxLayout;
  homogeneous_ = new QPushButton(QStringLiteral("&Homogeneous solution"), choice);
  homogeneous_->setToolTip(QStringLiteral("The models without micellar statistics: 1-9, 12 and 13"));
  all_ = new QPushButton(QStringLiteral("&All models"), choice);
  compare_ = new QPushButton(QStringLiteral("Co&mpare"), choice);
  presets->addWidget(homogeneous_);
  presets->addWidget(all_);
  presets->addStretch(1);
  auto* sourceLabel = new QLabel(QStringLiteral("&Data:"), choice);
  source_ = new QComboBox(choice);
  source_->setObjectName(QStringLiteral("cboComparisonData"));
  source_->addItem(QStringLiteral("Data sheet"));
  source_->setItemData(
      0, QStringLiteral("The decay curves once the sheet is normalized, else the Stern-Volmer data"),
      Qt::ToolTipRole);
  source_->addItem(QStringLiteral("Raw decays"));
  source_->setItemData(1, QStringLiteral("Every model with a decay law fitted to all the histograms at once"),
                       Qt::ToolTipRole);
  sourceLabel->setBuddy(source_);
  // Only the models with a decay law can be fitted to the raw decays.
  connect(source_, &QComboBox::currentIndexChanged, this, [this](int index) {
    for (int m = 1; m <= kModelCount; ++m) modelBox(m)->setEnabled(index != 1 || HasDecayForm(m));
  });
  presets->addWidget(sourceLabel);
  presets->addWidget(source_);
  presets->addWidget(compare_);
  grid->addLayout(presets, 2, 0, 1, kBoxesPerRow);
  connect(homogeneous_, &QPushButton::clicked, this, [this] { ChooseModels(HomogeneousSolutionModels()); });
  connect(all_, &QPushButton::clicked, this, [this] { ChooseModels(AllModels()); });
  layout->addWidget(choice);

  auto* progressRow = new QHBoxLayout;
  progress_ = new QProgressBar(this);
  stop_ = new QPushButton(QStringLiteral("&STOP"), this);
  stop_->setEnabled(false);
  progressRow->addWidget(progress_, 1);
  progressRow->addWidget(stop_);
  layout->addLayout(progressRow);

  models_ = new QTableWidget(0, 0, this);
  models_->setSelectionBehavior(QAbstractItemView::SelectRows);
  models_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  models_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  models_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  models_->verticalHeader()->setVisible(false);
  models_->horizontalHeader()->setSectionsClickable(true);
  models_->horizontalHeader()->setSortIndicatorShown(false);
  connect(models_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { SortBy(column, column == sortColumn_ ? !ascending_ : true); });
  layout->addWidget(models_, 3);
  nestedCaption_ = new QLabel(QStringLiteral("Nested models: extra-sum-of-squares F test"), this);
  layout->addWidget(nestedCaption_);
  nested_ = new QTableWidget(0, 4, this);
  nested_->setHorizontalHeaderLabels(
      {QStringLiteral("Smaller"), QStringLiteral("Larger"), QStringLiteral("F"), QStringLiteral("p")});
  nested_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  nested_->verticalHeader()->setVisible(false);
  layout->addWidget(nested_, 1);
  auto* buttons = new QHBoxLayout;
  export_ = new QPushButton(QStringLiteral("&Export CSV..."), this);
  export_->setEnabled(false);
  use_ = new QPushButton(QStringLiteral("&Use this model"), this);
  use_->setEnabled(false);
  buttons->addWidget(export_);
  buttons->addStretch(1);
  buttons->addWidget(use_);
  layout->addLayout(buttons);
  connect(models_, &QTableWidget::itemSelectionChanged, this, [this] {
    const auto rows = models_->selectionModel()->selectedRows();
    use_->setEnabled(rows.size() == 1 && ModelOfRow(rows.front().row()).has_value());
  });
  connect(export_, &QPushButton::clicked, this, &ComparisonWindow::ExportTable);
  resize(kWidth, kHeight);
}

void ComparisonWindow::Attach(Session& session) {
  session_ = &session;
  session.comparisonProgress = [this](int done, int total) { Progress(done, total); };
  const QVariant saved = UserSettings()->value(kModelsKey);
  ChooseModels(saved.isValid() ? ModelsOfList(saved.toString()) : session.ComparisonCandidates());
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (session_) session_->cmdStopComparison_Click();
  });
  connect(compare_, &QPushButton::clicked, this, &ComparisonWindow::Compare);
  connect(use_, &QPushButton::clicked, this, [this] {
    const auto rows = models_->selectionModel()->selectedRows();
    if (!session_ || rows.isEmpty()) return;
    const auto index = ModelOfRow(rows.front().row());
    if (!index) return;
    if (raw_) {
      if (!session_->RefusedWhileRunning()) UseRawComparedModel(*session_, *index);
    } else {
      session_->cmdUseThisModel_Click(*index);
    }
  });
  OfferRawDecays();
}

void ComparisonWindow::Compare() {
  if (!session_) return;
  if (source_->currentIndex() == 1)
    session_->CompareModelsOnRawDecays();
  else
    session_->mnuCompareModels_Click();
  Refresh();
}

void ComparisonWindow::CompareRawDecays() {
  OfferRawDecays();
  source_->setCurrentIndex(1);
  Compare();
}

void ComparisonWindow::OfferRawDecays() {
  const bool any = session_ && session_->GlobalAnalysisEnabled();
  if (auto* items = qobject_cast<QStandardItemModel*>(source_->model())) items->item(1)->setEnabled(any);
  if (!any && source_->currentIndex() == 1) source_->setCurrentIndex(0);
}

void ComparisonWindow::SetExportServices(FileDialog* files, MessageBox* messages) {
  files_ = files;
  messages_ = messages;
}

void ComparisonWindow::ChooseModels(const std::vector<int>& models) {
  for (int m = 1; m <= kModelCount; ++m) {
    QCheckBox* box = modelBox(m);
    const QSignalBlocker block(box);
    box->setChecked(std::find(models.begin(), models.end(), m) != models.end());
  }
  BoxesChanged();
}

void ComparisonWindow::BoxesChanged() {
  std::vector<int> chosen;
  for (int m = 1; m <= kModelCount; ++m)
    if (modelBox(m)->isChecked()) chosen.push_back(m);
  compare_->setEnabled(!chosen.empty());
  if (!session_) return;
  session_->SetComparisonCandidates(chosen);
  UserSettings()->setValue(kModelsKey, ModelList(chosen));
}

void ComparisonWindow::closeEvent(QCloseEvent* event) {
  if (session_ && stop_->isEnabled()) {
    closedWhileRunning_ = true;
    session_->cmdStopComparison_Click();
  }
  QWidget::closeEvent(event);
}

void ComparisonWindow::Progress(int done, int total) {
  if (done == 0) closedWhileRunning_ = false;  // a new comparison
  if (closedWhileRunning_) return;
  if (!isVisible()) show();
  progress_->setRange(0, total);
  progress_->setValue(done);
  stop_->setEnabled(done < total);
  caption_->setText(QStringLiteral("Comparing the models: %1 of %2").arg(done).arg(total));
}

void ComparisonWindow::ShowNested(const std::string& caption) {
  nestedCaption_->setText(QString::fromUtf8(caption));
  nested_->clear();
  nested_->setColumnCount(static_cast<int>(table_.nestedHeader.size()));
  QStringList header;
  for (const std::string& h : table_.nestedHeader) header << Text(h);
  nested_->setHorizontalHeaderLabels(header);
  nested_->setRowCount(static_cast<int>(table_.nested.size()));
  for (int r = 0; r < static_cast<int>(table_.nested.size()); ++r) {
    const auto& cells = table_.nested[static_cast<std::size_t>(r)];
    for (int col = 0; col < static_cast<int>(cells.size()); ++col)
      nested_->setItem(r, col, new QTableWidgetItem(Text(cells[static_cast<std::size_t>(col)])));
  }
  export_->setEnabled(true);
}

void ComparisonWindow::Show(const RawDecayComparison& c, const std::string& compared) {
  raw_ = true;
  ShowTable(BuildComparisonTable(c),
            QStringLiteral("Raw decays") + (c.stopped ? QStringLiteral(" (stopped)") : QString()) +
                QStringLiteral(": every model fitted to all the histograms at once, sorted by AICc on the "
                               "deviance; a model whose constants the data do not determine ranks after "
                               "the others."),
            QStringLiteral("Compared: ") + Text(compared) + QLatin1Char('.'),
            "Nested models: likelihood-ratio test (deviance difference against χ²)");
}

void ComparisonWindow::Show(const ModelComparison& c) {
  raw_ = false;
  ShowTable(BuildComparisonTable(c),
            QString::fromUtf8(c.analysis == AnalysisMethod::Decay ? "Decay curves" : "Stern-Volmer data") +
                (c.stopped ? QStringLiteral(" (stopped)") : QString()) +
                QStringLiteral(": sorted by AICc; a model whose constants the data do not determine "
                               "ranks after the others."),
            QStringLiteral("Compared: ") + Text(c.data) + QStringLiteral("; models ") +
                ModelList(c.candidates) + QLatin1Char('.'),
            "Nested models: extra-sum-of-squares F test");
}

void ComparisonWindow::ShowTable(ComparisonTable table, const QString& caption, const QString& compared,
                                 const std::string& nestedCaption) {
  stop_->setEnabled(false);
  source_->setCurrentIndex(raw_ ? 1 : 0);
  caption_->setText(caption);
  data_->setText(compared);
  table_ = std::move(table);
  sortColumn_ = -1;
  ascending_ = true;
  Fill();
  ShowNested(nestedCaption);
  if (closedWhileRunning_) {
    closedWhileRunning_ = false;
    return;
  }
  if (!isVisible()) show();
  raise();
}

void ComparisonWindow::Fill() {
  models_->clear();
  models_->setColumnCount(static_cast<int>(table_.header.size()));
  QStringList header;
  for (const std::string& h : table_.header) header << Text(h);
  models_->setHorizontalHeaderLabels(header);
  const int separator = table_.undetermined.empty() ? 0 : 1;
  models_->setRowCount(static_cast<int>(table_.determined.size() + table_.undetermined.size()) + separator);
  int r = 0;
  const auto put = [&](const ComparisonRow& row, bool grey) {
    const bool indistinct = row.indistinct;
    for (int col = 0; col < static_cast<int>(row.cells.size()); ++col) {
      auto* item = new QTableWidgetItem(Text(row.cells[static_cast<std::size_t>(col)].text));
      item->setData(kModelRole, static_cast<qulonglong>(row.model));
      if (grey) item->setForeground(kUndeterminedText);
      if (indistinct) item->setBackground(kIndistinct);
      if (grey && !row.reason.empty()) item->setToolTip(Text(row.reason));
      models_->setItem(r, col, item);
    }
    ++r;
  };
  for (const ComparisonRow& row : table_.determined) put(row, false);
  if (separator) {
    auto* item = new QTableWidgetItem(QString::fromUtf8(kUndeterminedSeparator));
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(kSeparator);
    models_->setItem(r, 0, item);
    models_->setSpan(r, 0, 1, models_->columnCount());
    ++r;
  }
  for (const ComparisonRow& row : table_.undetermined) put(row, true);
  models_->resizeColumnsToContents();
  // The constants and warnings can be long; they get a share of the
  // window and their full text as a tooltip.
  for (const int col : {2, 11, 12})
    if (col < models_->columnCount())
      models_->setColumnWidth(col, std::min(models_->columnWidth(col), std::max(width() / 3, 200)));
  for (int row = 0; row < models_->rowCount(); ++row)
    for (const int col : {2, 11})
      if (QTableWidgetItem* item = models_->item(row, col); item && item->toolTip().isEmpty())
        item->setToolTip(item->text());
  models_->horizontalHeader()->setSortIndicatorShown(sortColumn_ >= 0);
  if (sortColumn_ >= 0)
    models_->horizontalHeader()->setSortIndicator(sortColumn_,
                                                  ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  use_->setEnabled(false);
}

std::optional<std::size_t> ComparisonWindow::ModelOfRow(int row) const {
  const QTableWidgetItem* item = models_->item(row, 0);
  if (!item || !item->data(kModelRole).isValid()) return std::nullopt;
  return static_cast<std::size_t>(item->data(kModelRole).toULongLong());
}

void ComparisonWindow::SortBy(int column, bool ascending) {
  sortColumn_ = column;
  ascending_ = ascending;
  SortComparisonTable(table_, column, ascending);
  Fill();
}

std::string ComparisonWindow::SelectionText() const {
  std::vector<std::size_t> positions;
  const int separatorRow = table_.undetermined.empty() ? -1 : static_cast<int>(table_.determined.size());
  for (const QModelIndex& index : models_->selectionModel()->selectedRows()) {
    if (index.row() == separatorRow) continue;
    positions.push_back(static_cast<std::size_t>(
        separatorRow >= 0 && index.row() > separatorRow ? index.row() - 1 : index.row()));
  }
  return ComparisonTsv(table_, positions);
}

bool ComparisonWindow::ExportTable() {
  if (!files_ || !messages_ || table_.header.empty()) return false;
  return ExportCsv(*files_, *messages_, ComparisonCsv(table_));
}

void ComparisonWindow::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy) && !table_.header.empty()) {
    QApplication::clipboard()->setText(QString::fromStdString(SelectionText()));
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ComparisonWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  OfferRawDecays();
  if (!fitted_) FitScreen();
}

void ComparisonWindow::FitScreen() {
  if (!screen()) return;
  fitted_ = true;
  FitWindowToScreen(*this);
}

void ComparisonWindow::Refresh() {
  if (!session_) return;
  OfferRawDecays();
  const RawDecayAnalyses& raw = session_->rawAnalyses;
  if (raw.ComparisonCount() != shownRaw_ && raw.LastComparison()) {
    shownRaw_ = raw.ComparisonCount();
    Show(*raw.LastComparison(), raw.ComparedData());
    return;
  }
  if (session_->ComparisonCount() == shown_ || !session_->LastComparison()) return;
  shown_ = session_->ComparisonCount();
  Show(*session_->LastComparison());
}

}  // namespace morlan
