#include "ui/comparison_window.h"

#include <QCloseEvent>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <string>

#include "workflows/session.h"

namespace morlan {
namespace {

QString Number(double v) { return QString::number(v, 'g', 4); }
QString Number(const std::optional<double>& v) { return v ? Number(*v) : QStringLiteral("-"); }

const QStringList kColumns = {
    QStringLiteral("Model"), QStringLiteral("Group"),   QStringLiteral("Constants (± standard error)"),
    QStringLiteral("S"),     QStringLiteral("N"),       QStringLiteral("P"),
    QStringLiteral("AICc"),  QStringLiteral("ΔAICc"),   QStringLiteral("Akaike weight"),
    QStringLiteral("R2"),    QStringLiteral("Verdict"), QStringLiteral("Warnings")};

QString Constants(const ComparedModel& m) {
  QStringList parts;
  for (std::size_t j = 0; j < m.statistics.parameters.size() && j < m.constants.size(); ++j) {
    const ParameterStatistics& ps = m.statistics.parameters[j];
    QString part = QString::fromUtf8(ConstantName(m.constants[j])) + QStringLiteral(" = ") + Number(ps.value);
    if (ps.standardError) part += QStringLiteral(" ± ") + Number(*ps.standardError);
    parts << part;
  }
  return parts.join(QStringLiteral("; "));
}

QString Warnings(const ComparedModel& m) {
  QStringList parts;
  if (m.indistinct) parts << QStringLiteral("Cannot be told apart from the others within ΔAICc 2.");
  for (const std::string& w : m.statistics.warnings) parts << QString::fromStdString(w);
  return parts.join(QStringLiteral(" "));
}

}  // namespace

ComparisonWindow::ComparisonWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Model comparison"));
  auto* layout = new QVBoxLayout(this);
  caption_ = new QLabel(this);
  layout->addWidget(caption_);
  auto* progressRow = new QHBoxLayout;
  progress_ = new QProgressBar(this);
  stop_ = new QPushButton(QStringLiteral("STOP"), this);
  stop_->setEnabled(false);
  progressRow->addWidget(progress_, 1);
  progressRow->addWidget(stop_);
  layout->addLayout(progressRow);
  models_ = new QTableWidget(0, static_cast<int>(kColumns.size()), this);
  models_->setHorizontalHeaderLabels(kColumns);
  models_->setSelectionBehavior(QAbstractItemView::SelectRows);
  models_->setSelectionMode(QAbstractItemView::SingleSelection);
  models_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  models_->verticalHeader()->setVisible(false);
  layout->addWidget(models_, 3);
  layout->addWidget(new QLabel(QStringLiteral("Nested models: extra-sum-of-squares F test"), this));
  nested_ = new QTableWidget(0, 4, this);
  nested_->setHorizontalHeaderLabels(
      {QStringLiteral("Smaller"), QStringLiteral("Larger"), QStringLiteral("F"), QStringLiteral("p")});
  nested_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  nested_->verticalHeader()->setVisible(false);
  layout->addWidget(nested_, 1);
  use_ = new QPushButton(QStringLiteral("Use this model"), this);
  use_->setEnabled(false);
  layout->addWidget(use_, 0, Qt::AlignRight);
  connect(models_, &QTableWidget::itemSelectionChanged, this,
          [this] { use_->setEnabled(!models_->selectedItems().isEmpty()); });
  resize(1100, 520);
}

void ComparisonWindow::Attach(Session& session) {
  session_ = &session;
  session.comparisonProgress = [this](int done, int total) { Progress(done, total); };
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (session_) session_->cmdStopComparison_Click();
  });
  connect(use_, &QPushButton::clicked, this, [this] {
    const auto rows = models_->selectionModel()->selectedRows();
    if (session_ && !rows.isEmpty())
      session_->cmdUseThisModel_Click(static_cast<std::size_t>(rows.front().row()));
  });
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

void ComparisonWindow::Show(const ModelComparison& c) {
  stop_->setEnabled(false);
  caption_->setText(
      QString::fromUtf8(c.analysis == AnalysisMethod::Decay ? "Decay curves" : "Stern-Volmer data") +
      (c.stopped ? QStringLiteral(" (stopped)") : QString()) +
      QStringLiteral(": sorted by AICc; a model whose constants the data do not determine "
                     "ranks after the others."));
  models_->clearContents();
  models_->setRowCount(static_cast<int>(c.models.size()));
  for (int r = 0; r < static_cast<int>(c.models.size()); ++r) {
    const ComparedModel& m = c.models[static_cast<std::size_t>(r)];
    const ModelEntry* e = FindModel(m.model);
    const QStringList cells = {QString::number(m.model),
                               e ? QString::fromUtf8(GroupCaption(e->group)) : QString(),
                               m.fitted ? Constants(m) : QStringLiteral("cannot be evaluated on these data"),
                               m.fitted ? Number(m.statistics.sse) : QStringLiteral("-"),
                               m.fitted ? QString::number(m.statistics.n) : QStringLiteral("-"),
                               m.fitted ? QString::number(m.statistics.p) : QStringLiteral("-"),
                               Number(m.statistics.aicc),
                               Number(m.deltaAicc),
                               Number(m.weight),
                               Number(m.r2),
                               QString::fromStdString(m.verdict),
                               Warnings(m)};
    for (int col = 0; col < cells.size(); ++col) {
      auto* item = new QTableWidgetItem(cells[col]);
      if (m.indistinct) item->setBackground(QColor(255, 244, 200));
      models_->setItem(r, col, item);
    }
  }
  models_->resizeColumnsToContents();
  nested_->clearContents();
  nested_->setRowCount(static_cast<int>(c.nested.size()));
  for (int r = 0; r < static_cast<int>(c.nested.size()); ++r) {
    const NestedTest& t = c.nested[static_cast<std::size_t>(r)];
    const QStringList cells = {QString::number(t.smaller), QString::number(t.larger), Number(t.F),
                               Number(t.p)};
    for (int col = 0; col < cells.size(); ++col) nested_->setItem(r, col, new QTableWidgetItem(cells[col]));
  }
  use_->setEnabled(false);
  if (closedWhileRunning_) {
    closedWhileRunning_ = false;
    return;
  }
  if (!isVisible()) show();
  raise();
}

void ComparisonWindow::Refresh() {
  if (!session_ || session_->ComparisonCount() == shown_ || !session_->LastComparison()) return;
  shown_ = session_->ComparisonCount();
  Show(*session_->LastComparison());
}

}  // namespace morlan
