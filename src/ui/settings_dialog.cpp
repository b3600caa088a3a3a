// The session before any Qt header: the fitting headers use the word that
// Qt defines as its "slots" keyword.
#include "ui/settings_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <algorithm>
#include <array>

#include "workflows/session.h"

namespace morlan {

namespace {

struct Rect {
  int left, top, width, height;
};

// One frame with its two options; positions in twips, the options'
// relative to the frame.
struct FrameLayout {
  const char* caption;
  const char* objectName;
  Rect frame;
  std::array<const char*, 2> options;
  std::array<Rect, 2> optionRects;
};

constexpr int kOptionHeight = 255;
constexpr std::array<FrameLayout, 5> kFrames{{
    {"Time scale",
     "opnTime",
     {120, 120, 1335, 855},
     {"s&ec", "&ns"},
     {{{120, 240, 1095, kOptionHeight}, {120, 480, 1095, kOptionHeight}}}},
    {"Intensity Scale",
     "opnIscale",
     {1560, 120, 1815, 855},
     {"No&rmal", "&log10(I(t))"},
     {{{120, 240, 1575, kOptionHeight}, {120, 480, 1575, kOptionHeight}}}},
    {"Gauss-Newton",
     "opnMethod",
     {120, 1080, 3255, 615},
     {"nor&mal", "lo&g mode"},
     {{{120, 240, 1335, kOptionHeight}, {1560, 240, 1575, kOptionHeight}}}},
    {"Assessment",
     "opnAssessment",
     {120, 1800, 3135, 855},
     {"&coefficient of determination(R2)", "resid&ual sum of squares(Se)"},
     {{{120, 240, 2895, kOptionHeight}, {120, 480, 2895, kOptionHeight}}}},
    // Below the concentration unit: the solver the fits run.
    {"Fitting method",
     "opnFittingMethod",
     {120, 3480, 3255, 615},
     {"G&auss-Newton", "Le&venberg-Marquardt"},
     {{{120, 240, 1335, kOptionHeight}, {1560, 240, 1575, kOptionHeight}}}},
}};
// Below the four frames of the design, the concentration unit as a list
// (its units have no letters left for access keys of options of their
// own; the frame's title has one); OK moves down below it.
constexpr Rect kUnitFrame{120, 2760, 3255, 615};
constexpr std::array<const char*, 3> kUnits{"M", "mM", "µM"};
constexpr Rect kUnitList{120, 240, 1335, kOptionHeight + 60};
constexpr Rect kOK{2280, 4200, 1095, 375};
constexpr int kContentWidth = 3495;   // the right-most controls end at 3375
constexpr int kContentHeight = 4695;  // OK ends at 4575
constexpr int kSize = 3645;           // outer width the main window asks for

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent), ops_(this) {
  setWindowTitle(QStringLiteral("Output Settings"));
  setModal(false);
  std::array<QGroupBox*, 5> frames{};
  std::array<std::array<QRadioButton*, 2>, 5> buttons{};
  for (std::size_t g = 0; g < kFrames.size(); ++g) {
    const FrameLayout& layout = kFrames[g];
    frames[g] = new QGroupBox(QString::fromUtf8(layout.caption), this);
    frames[g]->setObjectName(QString::fromUtf8(layout.objectName));
    groups_[g] = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
      const auto k = static_cast<std::size_t>(i);
      buttons[g][k] = new QRadioButton(QString::fromUtf8(layout.options[k]), frames[g]);
      buttons[g][k]->setObjectName(QStringLiteral("%1_%2").arg(QString::fromUtf8(layout.objectName)).arg(i));
      groups_[g]->addButton(buttons[g][k], i);
    }
    const auto group = static_cast<Group>(g);
    connect(groups_[g], &QButtonGroup::idClicked, this, [this, group](int id) { OptionClicked(group, id); });
  }
  auto* unitFrame = new QGroupBox(QStringLiteral("Concentration uni&t"), this);
  unitFrame->setObjectName(QStringLiteral("fraConcentrationUnit"));
  unit_ = new QComboBox(unitFrame);
  unit_->setObjectName(QStringLiteral("cboConcentrationUnit"));
  for (const char* u : kUnits) unit_->addItem(QString::fromUtf8(u));
  connect(unit_, &QComboBox::activated, this, [this](int index) { OptionClicked(Group::Unit, index); });
  // Until a session says otherwise, the start-up settings.
  groups_[0]->button(1)->setChecked(true);
  groups_[1]->button(0)->setChecked(true);
  groups_[2]->button(1)->setChecked(true);
  groups_[3]->button(1)->setChecked(true);
  groups_[4]->button(0)->setChecked(true);

  cmdOK_ = new QPushButton(QStringLiteral("&OK"), this);
  cmdOK_->setObjectName(QStringLiteral("cmdOK"));
  cmdOK_->setAutoDefault(false);
  cmdOK_->setDefault(true);  // Enter presses OK
  connect(cmdOK_, &QPushButton::clicked, this, [this] {
    if (session_)
      session_->SettingsOK_Click();
    else
      hide();
  });

  // The layout in twips, stretched where this screen's font needs more
  // room than the design gives (the longest option text, a line of text
  // per option), never shrunk.
  double sx = 1;
  double sy = 1;
  for (std::size_t g = 0; g < kFrames.size(); ++g)
    for (std::size_t k = 0; k < 2; ++k) {
      const QRadioButton* b = buttons[g][k];
      sx = std::max(sx, b->sizeHint().width() /
                            static_cast<double>(TwipsToPixels(kFrames[g].optionRects[k].width, this)));
      sy = std::max(
          sy, (b->fontMetrics().height() + 2) / static_cast<double>(TwipsToPixels(kOptionHeight, this)));
    }
  auto place = [this, sx, sy](QWidget* w, const Rect& r) {
    w->setGeometry(TwipsToPixels(r.left * sx, this), TwipsToPixels(r.top * sy, this),
                   TwipsToPixels(r.width * sx, this), TwipsToPixels(r.height * sy, this));
  };
  for (std::size_t g = 0; g < kFrames.size(); ++g) {
    place(frames[g], kFrames[g].frame);
    for (std::size_t k = 0; k < 2; ++k) place(buttons[g][k], kFrames[g].optionRects[k]);
  }
  place(unitFrame, kUnitFrame);
  place(unit_, kUnitList);
  place(cmdOK_, kOK);
  setMinimumSize(TwipsToPixels(kContentWidth * sx, this), TwipsToPixels(kContentHeight * sy, this));
  resize(TwipsToPixels(kSize * sx, this), TwipsToPixels(kContentHeight * sy, this));
}

void SettingsDialog::SetSession(Session* session) {
  session_ = session;
  if (session_) ShowSettings();
}

QRadioButton* SettingsDialog::option(Group group, int index) const {
  return qobject_cast<QRadioButton*>(groups_[static_cast<int>(group)]->button(index));
}

void SettingsDialog::ShowSettings() {
  if (!session_) return;
  const Settings& s = session_->ws.settings;
  unit_->setCurrentIndex(static_cast<int>(s.ShownConcentrationUnit));
  const std::array<int, 5> indices{static_cast<int>(s.TimeScale), static_cast<int>(s.IntensityScale),
                                   static_cast<int>(s.LogMode), static_cast<int>(s.AssessmentMode),
                                   static_cast<int>(s.FittingMethod)};
  for (std::size_t g = 0; g < indices.size(); ++g) {
    QButtonGroup* group = groups_[g];
    if (QAbstractButton* button = group->button(indices[g])) {
      button->setChecked(true);
    } else if (QAbstractButton* checked = group->checkedButton()) {
      // A value that no option stands for: none selected.
      group->setExclusive(false);
      checked->setChecked(false);
      group->setExclusive(true);
    }
  }
}

void SettingsDialog::showEvent(QShowEvent* event) {
  ShowSettings();
  QDialog::showEvent(event);
}

void SettingsDialog::changeEvent(QEvent* event) {
  // A document opened while the dialog stayed open changes two settings;
  // coming back to the dialog shows them.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) ShowSettings();
  QDialog::changeEvent(event);
}

void SettingsDialog::OptionClicked(Group group, int index) {
  if (!session_) return;
  switch (group) {
    case Group::Time:
      session_->opnTime_Click(index);
      break;
    case Group::Iscale:
      session_->opnIscale_Click(index);
      break;
    case Group::Method:
      session_->opnMethod_Click(index);
      break;
    case Group::Assessment:
      session_->opnAssessment_Click(index);
      break;
    case Group::Unit:
      session_->opnConcentrationUnit_Click(index);
      break;
    case Group::FittingMethod:
      session_->opnFittingMethod_Click(index);
      if (fittingMethodChosen) fittingMethodChosen(index);
      break;
  }
}

}  // namespace morlan
